/*
 * Turns a snk document into the JSON of two views, drawing on one budget of values per call. The
 * table view sends each top field to Pair or Table, depending on whether it holds chunk values,
 * while the list view descends through ListItems, which calls itself for chunk values. These
 * helpers take the Budget by reference, lower what is left in document order and set its cut flag
 * when they drop something. Close runs last, since it turns that flag and the number of top fields
 * shown into the view's closing members.
 */
#include "editor/node/editor_view_fields.h"

#include <algorithm>
#include <string>
#include <vector>

#include "editor/editor_snk_json.h"

namespace {

// A cell is read at a glance; its values past these stand as one "…".
constexpr int kCellMaxValues = 100;

// What is left to show of a view, in values (qvx_EditorSnkJsonMaxValues in all), and whether
// anything was left out.
struct Budget {
  int left = qvx_EditorSnkJsonMaxValues;
  bool cut = false;
};

// The field's ints, floats and strings as text, in that order; at most max of them.
std::vector<std::string> ValTexts(const qvx_CUtilSnkField *field, int max) {
  // The size test stands in each loop, so a max of 0 gives no texts and a full list skips the
  // kinds that follow.
  std::vector<std::string> texts;
  for (int k = 0; k < field->GetIntCnt() && static_cast<int>(texts.size()) < max; ++k)
    texts.push_back(qvx_EditorSnkIntText(field->GetIntAt(k)));
  for (int k = 0; k < field->GetFloatCnt() && static_cast<int>(texts.size()) < max; ++k)
    texts.push_back(qvx_EditorSnkFloatText(field->GetFloatAt(k)));
  for (int k = 0; k < field->GetStrCnt() && static_cast<int>(texts.size()) < max; ++k)
    texts.push_back(qvx_EditorStdOf(field->GetStrAt(k)));
  return texts;
}

// Joins the plain values first, then adds chunk values while fewer than kCellMaxValues are shown.
// A field of 99 ints and 3 chunk values shows the ints and one "{N fields}", then "…", because 100
// of its 102 values are out.
std::string Cell(const qvx_CUtilSnkField *field) {
  std::string cell;
  for (const std::string &text : ValTexts(field, kCellMaxValues)) cell += (cell.empty() ? "" : " ") + text;
  // Equals the number of texts ValTexts just gave: all values that are not chunks, up to the same
  // limit.
  int shown = std::min(field->GetValCnt() - field->GetChunkCnt(), kCellMaxValues);
  for (int k = 0; k < field->GetChunkCnt() && shown < kCellMaxValues; ++k, ++shown)
    cell += (cell.empty() ? "{" : " {") + std::to_string(field->GetChunkAt(k)->GetFieldCnt()) + " fields}";
  if (shown < field->GetValCnt()) cell += " …";
  return cell;
}

// The values of a field that holds no chunk values, as far as the budget goes.
nlohmann::ordered_json Pair(const qvx_CUtilSnkField *field, Budget &budget) {
  const std::vector<std::string> values = ValTexts(field, budget.left);
  // A field without values still costs one, so a document of many empty fields uses up the budget
  // too. The caller enters with at least one left, so this does not go below zero.
  budget.left -= std::max<int>(1, static_cast<int>(values.size()));
  nlohmann::ordered_json pair = {{"name", qvx_EditorStdOf(field->GetName())}, {"values", values}};
  if (static_cast<int>(values.size()) < field->GetValCnt()) {
    pair["values_left_out"] = field->GetValCnt() - static_cast<int>(values.size());
    budget.cut = true;
  }
  return pair;
}

// The rows of a field's chunk values; every cell counts one, so rows are taken while all their
// cells, under the columns known so far, fit.
nlohmann::ordered_json Table(const qvx_CUtilSnkField *field, Budget &budget) {
  std::vector<std::string> columns;
  int rowCnt = 0;
  for (; rowCnt < field->GetChunkCnt(); ++rowCnt) {
    const qvx_CUtilSnkChunk *row = field->GetChunkAt(rowCnt);
    // The row's new names go into a copy, so that a row which turns out not to fit leaves no
    // column behind. The scan stops once there are more names than budget, as such a row cannot
    // fit anyway.
    std::vector<std::string> more = columns;
    for (int c = 0; c < row->GetFieldCnt() && static_cast<int>(more.size()) <= budget.left; ++c) {
      const std::string column = qvx_EditorStdOf(row->GetFieldAt(c)->GetName());
      if (std::find(more.begin(), more.end(), column) == more.end()) more.push_back(column);
    }
    // A new column widens the rows already taken as well, so the whole grid is measured again.
    // With 10 left, four rows of 2 columns cost 8; a fifth row that brings a third column would
    // make 5 * 3 = 15, so it is left out and the table keeps 2 columns. The product is taken in
    // long long because rows times columns can exceed an int.
    if (static_cast<long long>(rowCnt + 1) * static_cast<long long>(std::max<std::size_t>(1, more.size())) > budget.left) break;
    columns.swap(more);
  }
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (int k = 0; k < rowCnt; ++k) {
    const qvx_CUtilSnkChunk *row = field->GetChunkAt(k);
    nlohmann::ordered_json cells = nlohmann::ordered_json::array();
    for (const std::string &column : columns) {
      const qvx_CUtilSnkField *cell = row->FindField(column.c_str());
      cells.push_back(cell ? Cell(cell) : std::string());
    }
    rows.push_back(std::move(cells));
  }
  // The loop above kept rows times columns within the budget, so the int product cannot overflow.
  // A table whose first row was already too wide has no rows and costs one.
  budget.left -= std::max<int>(1, rowCnt * static_cast<int>(std::max<std::size_t>(1, columns.size())));
  nlohmann::ordered_json table = {{"name", qvx_EditorStdOf(field->GetName())}, {"columns", columns}, {"rows", std::move(rows)}};
  if (rowCnt < field->GetChunkCnt()) {
    table["rows_left_out"] = field->GetChunkCnt() - rowCnt;
    budget.cut = true;
  }
  return table;
}

// Walks depth first on the shared budget, so an early field with deep chunks can use up what later
// fields would need. With 3 left, a field of two ints and two chunks shows both ints and the first
// chunk as an empty list, and has "values_left_out": 1.
nlohmann::ordered_json ListItems(const qvx_CUtilSnkChunk *chunk, Budget &budget) {
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (int i = 0; i < chunk->GetFieldCnt() && budget.left > 0; ++i) {
    const qvx_CUtilSnkField *field = chunk->GetFieldAt(i);
    const std::vector<std::string> values = ValTexts(field, budget.left);
    budget.left -= std::max<int>(1, static_cast<int>(values.size()));
    nlohmann::ordered_json chunks = nlohmann::ordered_json::array();
    for (int k = 0; k < field->GetChunkCnt() && budget.left > 0; ++k) {
      // The chunk itself is paid for before its fields, so empty chunks use up the budget too.
      --budget.left;
      chunks.push_back(ListItems(field->GetChunkAt(k), budget));
    }
    nlohmann::ordered_json item = {{"name", qvx_EditorStdOf(field->GetName())}, {"values", values}, {"chunks", chunks}};
    const int shown = static_cast<int>(values.size() + chunks.size());
    if (shown < field->GetValCnt()) {
      item["values_left_out"] = field->GetValCnt() - shown;
      budget.cut = true;
    }
    items.push_back(std::move(item));
  }
  // Fields missing from a nested chunk set only the flag; Close writes a count for the top chunk
  // alone.
  if (static_cast<int>(items.size()) < chunk->GetFieldCnt()) budget.cut = true;
  return items;
}

void Close(const qvx_CUtilSnkChunk *doc, std::size_t fieldsShown, const Budget &budget, nlohmann::ordered_json &out) {
  if (static_cast<int>(fieldsShown) < doc->GetFieldCnt())
    out["fields_left_out"] = doc->GetFieldCnt() - static_cast<int>(fieldsShown);
  if (budget.cut || static_cast<int>(fieldsShown) < doc->GetFieldCnt()) out["truncated"] = true;
}

}  // namespace

void qvx_EditorTableView(const qvx_CUtilSnkChunk *doc, nlohmann::ordered_json &out) {
  Budget budget;
  nlohmann::ordered_json pairs = nlohmann::ordered_json::array(), tables = nlohmann::ordered_json::array();
  int i = 0;
  for (; i < doc->GetFieldCnt() && budget.left > 0; ++i) {
    const qvx_CUtilSnkField *field = doc->GetFieldAt(i);
    // ValTexts passes over chunk values, so Pair may only get fields without them; otherwise it
    // would count them as left out.
    if (field->GetChunkCnt() == 0)
      pairs.push_back(Pair(field, budget));
    else
      tables.push_back(Table(field, budget));
  }
  out["pairs"] = std::move(pairs);
  out["tables"] = std::move(tables);
  Close(doc, static_cast<std::size_t>(i), budget, out);
}

void qvx_EditorListView(const qvx_CUtilSnkChunk *doc, nlohmann::ordered_json &out) {
  Budget budget;
  out["items"] = ListItems(doc, budget);
  Close(doc, out["items"].size(), budget, out);
}
