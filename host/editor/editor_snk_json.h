// A snk tree as JSON, for the editor's views and forms.
//
// A chunk is {"line": L, "fields": [FIELD...]}; a field is {"name": N, "line": L, "ints": [...],
// "floats": [...], "strs": [...], "chunks": [CHUNK...]}, its values by kind in the tree's own
// order (line 0 where the document has none: a binary one). Ints are JSON numbers; floats are
// the text format's own spelling ("12.0", "-inf", "nan"), since JSON has no inf or nan and a
// page must not turn 1.0 into the int 1. Strings are their bytes; a dump with the "replace"
// error handler shows bytes that are not UTF-8 as U+FFFD.
//
// A page gets at most qvx_EditorSnkJsonMaxValues values in all (ints, floats, strings and chunk
// values; a field that holds none counts as one), taken in the document's order, so that a large
// document answers in bounded time and size. Where the tree is cut, a field gets
// "values_left_out": K (its values not shown) and a chunk "fields_left_out": K (its fields not
// shown); IsCut() then answers true, and IsCut(field) for every field not shown whole, which an
// edit must not replace, since the page never saw all its values.
//
// qvx_EditorSnkFloatText(v): v as the text format writes a float (shortest round trip, ".0"
// added where it would read as an int). qvx_EditorSnkIntText likewise for an int.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "quorvex_util/util_snk_chunk.h"

constexpr int qvx_EditorSnkJsonMaxValues = 5000;

class qvx_CEditorSnkJson {
 public:
  explicit qvx_CEditorSnkJson(int maxValues = qvx_EditorSnkJsonMaxValues) : m_left(maxValues), m_cut(false) {}

  // The chunk's tree, as far as the values left allow.
  nlohmann::ordered_json Chunk(const qvx_CUtilSnkChunk *chunk);
  bool IsCut() const { return m_cut; }
  bool IsCut(const qvx_CUtilSnkField *field) const;

 private:
  nlohmann::ordered_json Field(const qvx_CUtilSnkField *field);

  int m_left;
  bool m_cut;
  std::set<const qvx_CUtilSnkField *> m_whole;  // the fields shown with every value
};

std::string qvx_EditorSnkFloatText(double value);
std::string qvx_EditorSnkIntText(std::int32_t value);

inline std::string qvx_EditorStdOf(const qvx_CUtilStr &str) {
  return std::string(str.GetStr(), static_cast<std::size_t>(str.GetLen()));
}
