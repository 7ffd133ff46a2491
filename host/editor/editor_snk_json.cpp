#include "editor/editor_snk_json.h"

#include <charconv>
#include <cmath>

std::string qvx_EditorSnkFloatText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buf[64];
  const std::to_chars_result end = std::to_chars(buf, buf + sizeof buf, value);
  std::string text(buf, end.ptr);
  if (text.find_first_of(".en") == std::string::npos) text += ".0";
  return text;
}

std::string qvx_EditorSnkIntText(std::int32_t value) { return std::to_string(value); }

nlohmann::ordered_json qvx_EditorSnkJson(const qvx_CUtilSnkChunk *chunk) {
  nlohmann::ordered_json fields = nlohmann::ordered_json::array();
  for (int i = 0; i < chunk->GetFieldCnt(); ++i) {
    const qvx_CUtilSnkField *field = chunk->GetFieldAt(i);
    nlohmann::ordered_json ints = nlohmann::ordered_json::array(), floats = nlohmann::ordered_json::array(),
                           strs = nlohmann::ordered_json::array(), chunks = nlohmann::ordered_json::array();
    for (int k = 0; k < field->GetIntCnt(); ++k) ints.push_back(field->GetIntAt(k));
    for (int k = 0; k < field->GetFloatCnt(); ++k) floats.push_back(qvx_EditorSnkFloatText(field->GetFloatAt(k)));
    for (int k = 0; k < field->GetStrCnt(); ++k) strs.push_back(qvx_EditorStdOf(field->GetStrAt(k)));
    for (int k = 0; k < field->GetChunkCnt(); ++k) chunks.push_back(qvx_EditorSnkJson(field->GetChunkAt(k)));
    fields.push_back({{"name", qvx_EditorStdOf(field->GetName())},
                      {"line", field->GetPos().line},
                      {"ints", std::move(ints)},
                      {"floats", std::move(floats)},
                      {"strs", std::move(strs)},
                      {"chunks", std::move(chunks)}});
  }
  return {{"line", chunk->GetPos().line}, {"fields", std::move(fields)}};
}
