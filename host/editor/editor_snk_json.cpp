/*
 * Turns a snk tree into JSON under one budget of values. Chunk and Field call each other down the
 * tree and both draw on m_left, which is not refilled, so a second call on the same object goes on
 * with what the first left. On the way they note in m_cut and m_whole what IsCut answers
 * afterwards.
 */
#include "editor/editor_snk_json.h"

#include <charconv>
#include <cmath>

std::string qvx_EditorSnkFloatText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buf[64];
  const std::to_chars_result end = std::to_chars(buf, buf + sizeof buf, value);
  std::string text(buf, end.ptr);
  // to_chars writes 12.0 as "12", which gets the ".0" here; "0.5" and "1e+20" stay as they are.
  if (text.find_first_of(".en") == std::string::npos) text += ".0";
  return text;
}

std::string qvx_EditorSnkIntText(std::int32_t value) { return std::to_string(value); }

// Until something is cut, the answer is false even for a field this object never met.
bool qvx_CEditorSnkJson::IsCut(const qvx_CUtilSnkField *field) const { return m_cut && m_whole.count(field) == 0; }

nlohmann::ordered_json qvx_CEditorSnkJson::Field(const qvx_CUtilSnkField *field) {
  nlohmann::ordered_json ints = nlohmann::ordered_json::array(), floats = nlohmann::ordered_json::array(),
                         strs = nlohmann::ordered_json::array(), chunks = nlohmann::ordered_json::array();
  int shown = 0;
  // Spends one value of the budget. With m_left at 2, a field of the ints 1 2 3 shows 1 and 2 and
  // gets "values_left_out" 1. The loops test their index first, so nothing is spent past the end
  // of a kind.
  const auto take = [this, &shown] {
    if (m_left <= 0) return false;
    --m_left;
    ++shown;
    return true;
  };
  if (field->GetValCnt() == 0) --m_left;
  for (int k = 0; k < field->GetIntCnt() && take(); ++k) ints.push_back(field->GetIntAt(k));
  for (int k = 0; k < field->GetFloatCnt() && take(); ++k) floats.push_back(qvx_EditorSnkFloatText(field->GetFloatAt(k)));
  for (int k = 0; k < field->GetStrCnt() && take(); ++k) strs.push_back(qvx_EditorStdOf(field->GetStrAt(k)));
  for (int k = 0; k < field->GetChunkCnt() && take(); ++k) chunks.push_back(Chunk(field->GetChunkAt(k)));
  nlohmann::ordered_json json = {{"name", qvx_EditorStdOf(field->GetName())},
                                 {"line", field->GetPos().line},
                                 {"ints", std::move(ints)},
                                 {"floats", std::move(floats)},
                                 {"strs", std::move(strs)},
                                 {"chunks", std::move(chunks)}};
  if (shown < field->GetValCnt()) {
    json["values_left_out"] = field->GetValCnt() - shown;
    m_cut = true;
  } else {
    m_whole.insert(field);
  }
  return json;
}

nlohmann::ordered_json qvx_CEditorSnkJson::Chunk(const qvx_CUtilSnkChunk *chunk) {
  nlohmann::ordered_json fields = nlohmann::ordered_json::array();
  int i = 0;
  for (; i < chunk->GetFieldCnt() && m_left > 0; ++i) fields.push_back(Field(chunk->GetFieldAt(i)));
  nlohmann::ordered_json json = {{"line", chunk->GetPos().line}, {"fields", std::move(fields)}};
  if (i < chunk->GetFieldCnt()) {
    json["fields_left_out"] = chunk->GetFieldCnt() - i;
    m_cut = true;
  }
  return json;
}
