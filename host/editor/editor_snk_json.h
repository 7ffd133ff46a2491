// A snk tree as JSON, for the editor's views and forms.
//
// A chunk is {"line": L, "fields": [FIELD...]}; a field is {"name": N, "line": L, "ints": [...],
// "floats": [...], "strs": [...], "chunks": [CHUNK...]}, its values by kind in the tree's own
// order (line 0 where the document has none: a binary one). Ints are JSON numbers; floats are
// the text format's own spelling ("12.0", "-inf", "nan"), since JSON has no inf or nan and a
// page must not turn 1.0 into the int 1. Strings are their bytes; a dump with the "replace"
// error handler shows bytes that are not UTF-8 as U+FFFD.
//
// qvx_EditorSnkFloatText(v): v as the text format writes a float (shortest round trip, ".0"
// added where it would read as an int). qvx_EditorSnkIntText likewise for an int.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "quorvex_util/util_snk_chunk.h"

nlohmann::ordered_json qvx_EditorSnkJson(const qvx_CUtilSnkChunk *chunk);
std::string qvx_EditorSnkFloatText(double value);
std::string qvx_EditorSnkIntText(std::int32_t value);

inline std::string qvx_EditorStdOf(const qvx_CUtilStr &str) {
  return std::string(str.GetStr(), static_cast<std::size_t>(str.GetLen()));
}
