// A snk tree as the editor's views and forms show it: the document's values by kind, cut short
// after a number of values.
//
// A qvx_CEditorSnkTreeChunk holds its line and its fields; a qvx_CEditorSnkTreeField its name,
// its line and its values by kind in the tree's own order (line 0 where the document has none: a
// binary one). Strings are their bytes, which need not be UTF-8.
//
// A view gets at most qvx_EditorSnkTreeMaxValues values in all (ints, floats, strings and chunk
// values; a field that holds none counts as one), taken in the document's order, so that a large
// document answers in bounded time and size. Where the tree is cut, a field's valuesLeftOut
// counts its values not shown and a chunk's fieldsLeftOut its fields not shown (0: none);
// IsCut() then answers true, and IsCut(field) for every field not shown whole, which an edit
// must not replace, since the page never saw all its values.
//
//   qvx_CEditorSnkTree tree;
//   const qvx_CEditorSnkTreeChunk shown = tree.Chunk(doc);
//
// qvx_EditorSnkFloatText(v): v as the text format writes a float (shortest round trip, ".0"
// added where it would read as an int). qvx_EditorSnkIntText likewise for an int.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "quorvex_util/util_snk_chunk.h"

constexpr int qvx_EditorSnkTreeMaxValues = 5000;

struct qvx_CEditorSnkTreeChunk;

struct qvx_CEditorSnkTreeField {
  std::string name;
  std::int32_t line = 0;
  std::vector<std::int32_t> ints;
  std::vector<double> floats;
  std::vector<std::string> strs;
  std::vector<qvx_CEditorSnkTreeChunk> chunks;
  int valuesLeftOut = 0;
};

struct qvx_CEditorSnkTreeChunk {
  std::int32_t line = 0;
  std::vector<qvx_CEditorSnkTreeField> fields;
  int fieldsLeftOut = 0;
};

class qvx_CEditorSnkTree {
 public:
  explicit qvx_CEditorSnkTree(int maxValues = qvx_EditorSnkTreeMaxValues) : m_left(maxValues), m_cut(false) {}

  // The chunk's tree, as far as the values left allow.
  qvx_CEditorSnkTreeChunk Chunk(const qvx_CUtilSnkChunk *chunk);
  bool IsCut() const { return m_cut; }
  bool IsCut(const qvx_CUtilSnkField *field) const;

 private:
  qvx_CEditorSnkTreeField Field(const qvx_CUtilSnkField *field);

  int m_left;
  bool m_cut;
  std::set<const qvx_CUtilSnkField *> m_whole;  // the fields shown with every value
};

std::string qvx_EditorSnkFloatText(double value);
std::string qvx_EditorSnkIntText(std::int32_t value);

inline std::string qvx_EditorStdOf(const qvx_CUtilStr &str) {
  return std::string(str.GetStr(), static_cast<std::size_t>(str.GetLen()));
}
