// The edits of a save (POST /api/save's "edits") applied to a document's tree through the host's
// property editor edits (editor/prop/editor_prop_edits.h); the request's JSON is read here, at the
// server's edge.
//
// edits is a JSON array of
//   {"field": PATH, "ints": [N...], "floats": [TEXT...], "strs": [TEXT...]}
// each replacing the values of those kinds of the field at PATH ("entities[1]/position"); a kind
// that the edit leaves out keeps its values, and chunk values always stay. Ints are JSON integers
// or their text; floats are text in the text format's syntax ("0.5", "-inf"; an int's text is
// taken as that float), or JSON numbers. Every edit is checked before any is applied: when one is
// wrong, errors gets one entry per wrong field ({PATH: TEXT}, in the order first met, the text
// naming the value; "" for an edit that names no field, or edits that are not a list), doc is
// left as it was and the answer is false. A field that the form did not show whole is wrong
// whatever the edit gives.
#pragma once

#include <nlohmann/json.hpp>

#include "quorvex_util/util_snk_chunk.h"

bool qvx_ServeApplyEdits(qvx_CUtilSnkChunk *doc, const nlohmann::json &edits, nlohmann::ordered_json &errors);
