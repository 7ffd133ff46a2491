// Changing one string of a text document in place, so that its comments and layout survive.
//
// qvx_CliSpliceStr(text, before, after, out): before is the tree read from text, after the same
// tree once something has changed it. When the two differ only in the values of one field,
// which held exactly one string and still does, out is text with that string's bytes (quotes
// and escapes included) replaced by the new string, written as the text format writes strings;
// every other byte stays. The result is read back, and must read without a report and give a
// tree equal to after. Answers false, and leaves out alone, in every other case (the caller then
// writes the document in the canonical form).
#pragma once

#include <string>

#include "quorvex_util/util_snk_chunk.h"

bool qvx_CliSpliceStr(const std::string &text, qvx_CUtilSnkChunk *before, qvx_CUtilSnkChunk *after, std::string &out);

// value as a string of the text format: in double quotes, with '"', '\\' and control
// characters escaped.
std::string qvx_CliQuoteStr(const std::string &value);
