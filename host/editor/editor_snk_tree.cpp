/*
 * Copies a snk document into plain structs for display under one budget of values, and spells
 * numbers as text. Chunk and Field call each other depth first and both spend m_left, so an object
 * carries what remains from one call of Chunk to the next.
 */
#include "editor/editor_snk_tree.h"

#include <charconv>
#include <cmath>

std::string qvx_EditorSnkFloatText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The shortest spelling of a double takes at most 24 characters, so buf cannot run out. 12.0
  // comes out as "12" and gets ".0"; 1e+20 has an "e" and stays.
  char buf[64];
  const std::to_chars_result end = std::to_chars(buf, buf + sizeof buf, value);
  std::string text(buf, end.ptr);
  if (text.find_first_of(".en") == std::string::npos) text += ".0";
  return text;
}

std::string qvx_EditorSnkIntText(std::int32_t value) { return std::to_string(value); }

bool qvx_CEditorSnkTree::IsCut(const qvx_CUtilSnkField *field) const { return m_cut && m_whole.count(field) == 0; }

qvx_CEditorSnkTreeField qvx_CEditorSnkTree::Field(const qvx_CUtilSnkField *field) {
  qvx_CEditorSnkTreeField shown;
  shown.name = qvx_EditorStdOf(field->GetName());
  shown.line = field->GetPos().line;
  int shownCnt = 0;
  const auto take = [this, &shownCnt] {
    if (m_left <= 0) return false;
    --m_left;
    ++shownCnt;
    return true;
  };
  if (field->GetValCnt() == 0) --m_left;
  for (int k = 0; k < field->GetIntCnt() && take(); ++k) shown.ints.push_back(field->GetIntAt(k));
  for (int k = 0; k < field->GetFloatCnt() && take(); ++k) shown.floats.push_back(field->GetFloatAt(k));
  for (int k = 0; k < field->GetStrCnt() && take(); ++k) shown.strs.push_back(qvx_EditorStdOf(field->GetStrAt(k)));
  for (int k = 0; k < field->GetChunkCnt() && take(); ++k) shown.chunks.push_back(Chunk(field->GetChunkAt(k)));
  // With 3 values left, a field of 5 ints shows 3 and leaves out 2; m_left is then 0, so Chunk
  // counts the fields after it as left out.
  if (shownCnt < field->GetValCnt()) {
    shown.valuesLeftOut = field->GetValCnt() - shownCnt;
    m_cut = true;
  } else {
    m_whole.insert(field);
  }
  return shown;
}

qvx_CEditorSnkTreeChunk qvx_CEditorSnkTree::Chunk(const qvx_CUtilSnkChunk *chunk) {
  qvx_CEditorSnkTreeChunk shown;
  shown.line = chunk->GetPos().line;
  int i = 0;
  for (; i < chunk->GetFieldCnt() && m_left > 0; ++i) shown.fields.push_back(Field(chunk->GetFieldAt(i)));
  if (i < chunk->GetFieldCnt()) {
    shown.fieldsLeftOut = chunk->GetFieldCnt() - i;
    m_cut = true;
  }
  return shown;
}
