// Writing a changed tree back into its text so that only the changed values' text changes:
// comments, layout and every other value stay byte for byte (the property editor's saves).
//
// qvx_EditorSpliceValues(text, before, after, out): before is the tree read from text, after a
// copy of it that edits have changed. The two must have the same fields in the same order and
// the same chunk values in each (only ints, floats and strings may differ). For each field whose
// values differ: where the number of values of each kind is the same, each changed value's
// text is replaced where it stands (a value that was written true or false stays a word when
// it is still 0 or 1); where the numbers differ and the field holds no chunk values, the text
// from its first value to its last (or the place just after its '=', when it had none) is
// replaced by the new values in the tree's order. Values are written as the host's writer
// writes them. The result must read back without a report to a tree equal to after. Answers
// false and leaves out alone in every other case: the caller then writes the tree in its
// canonical form.
#pragma once

#include <string>

#include "quorvex_util/util_snk_chunk.h"

bool qvx_EditorSpliceValues(const std::string &text, const qvx_CUtilSnkChunk *before, const qvx_CUtilSnkChunk *after,
                            std::string &out);
