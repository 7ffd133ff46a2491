#include "editor/node/editor_view_fields.h"

#include <string>
#include <vector>

#include "editor/editor_snk_json.h"

namespace {

// The field's ints, floats and strings as text, in that order.
std::vector<std::string> ValTexts(const qvx_CUtilSnkField *field) {
  std::vector<std::string> texts;
  for (int k = 0; k < field->GetIntCnt(); ++k) texts.push_back(qvx_EditorSnkIntText(field->GetIntAt(k)));
  for (int k = 0; k < field->GetFloatCnt(); ++k) texts.push_back(qvx_EditorSnkFloatText(field->GetFloatAt(k)));
  for (int k = 0; k < field->GetStrCnt(); ++k) texts.push_back(qvx_EditorStdOf(field->GetStrAt(k)));
  return texts;
}

std::string Cell(const qvx_CUtilSnkField *field) {
  std::string cell;
  for (const std::string &text : ValTexts(field)) cell += (cell.empty() ? "" : " ") + text;
  for (int k = 0; k < field->GetChunkCnt(); ++k)
    cell += (cell.empty() ? "{" : " {") + std::to_string(field->GetChunkAt(k)->GetFieldCnt()) + " fields}";
  return cell;
}

nlohmann::ordered_json ListItems(const qvx_CUtilSnkChunk *chunk) {
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (int i = 0; i < chunk->GetFieldCnt(); ++i) {
    const qvx_CUtilSnkField *field = chunk->GetFieldAt(i);
    nlohmann::ordered_json chunks = nlohmann::ordered_json::array();
    for (int k = 0; k < field->GetChunkCnt(); ++k) chunks.push_back(ListItems(field->GetChunkAt(k)));
    items.push_back({{"name", qvx_EditorStdOf(field->GetName())}, {"values", ValTexts(field)}, {"chunks", chunks}});
  }
  return items;
}

}  // namespace

void qvx_EditorTableView(const qvx_CUtilSnkChunk *doc, nlohmann::ordered_json &out) {
  nlohmann::ordered_json pairs = nlohmann::ordered_json::array(), tables = nlohmann::ordered_json::array();
  for (int i = 0; i < doc->GetFieldCnt(); ++i) {
    const qvx_CUtilSnkField *field = doc->GetFieldAt(i);
    const std::string name = qvx_EditorStdOf(field->GetName());
    if (field->GetChunkCnt() == 0) {
      pairs.push_back({{"name", name}, {"values", ValTexts(field)}});
      continue;
    }
    std::vector<std::string> columns;
    for (int k = 0; k < field->GetChunkCnt(); ++k) {
      const qvx_CUtilSnkChunk *row = field->GetChunkAt(k);
      for (int c = 0; c < row->GetFieldCnt(); ++c) {
        const std::string column = qvx_EditorStdOf(row->GetFieldAt(c)->GetName());
        bool known = false;
        for (const std::string &have : columns) known = known || have == column;
        if (!known) columns.push_back(column);
      }
    }
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (int k = 0; k < field->GetChunkCnt(); ++k) {
      const qvx_CUtilSnkChunk *row = field->GetChunkAt(k);
      nlohmann::ordered_json cells = nlohmann::ordered_json::array();
      for (const std::string &column : columns) {
        const qvx_CUtilSnkField *cell = row->FindField(column.c_str());
        cells.push_back(cell ? Cell(cell) : std::string());
      }
      rows.push_back(std::move(cells));
    }
    tables.push_back({{"name", name}, {"columns", columns}, {"rows", std::move(rows)}});
  }
  out["pairs"] = std::move(pairs);
  out["tables"] = std::move(tables);
}

void qvx_EditorListView(const qvx_CUtilSnkChunk *doc, nlohmann::ordered_json &out) { out["items"] = ListItems(doc); }
