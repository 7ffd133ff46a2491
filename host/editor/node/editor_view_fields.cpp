#include "editor/node/editor_view_fields.h"

#include <algorithm>
#include <string>
#include <vector>

#include "editor/editor_snk_tree.h"

namespace {

// A cell is read at a glance; its values past these stand as one "…".
constexpr int kCellMaxValues = 100;

// What is left to show of a view, in values (qvx_EditorSnkTreeMaxValues in all), and whether
// anything was left out.
struct Budget {
  int left = qvx_EditorSnkTreeMaxValues;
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
qvx_CEditorFieldsPair Pair(const qvx_CUtilSnkField *field, Budget &budget) {
  qvx_CEditorFieldsPair pair;
  pair.name = qvx_EditorStdOf(field->GetName());
  pair.values = ValTexts(field, budget.left);
  const int shown = static_cast<int>(pair.values.size());
  budget.left -= std::max<int>(1, shown);
  if (shown < field->GetValCnt()) {
    pair.valuesLeftOut = field->GetValCnt() - shown;
    budget.cut = true;
  }
  return pair;
}

// The rows of a field's chunk values; every cell counts one, so rows are taken while all their
// cells, under the columns known so far, fit.
qvx_CEditorFieldsTable Table(const qvx_CUtilSnkField *field, Budget &budget) {
  std::vector<std::string> columns;
  int rowCnt = 0;
  for (; rowCnt < field->GetChunkCnt(); ++rowCnt) {
    const qvx_CUtilSnkChunk *row = field->GetChunkAt(rowCnt);
    std::vector<std::string> more = columns;
    for (int c = 0; c < row->GetFieldCnt() && static_cast<int>(more.size()) <= budget.left; ++c) {
      const std::string column = qvx_EditorStdOf(row->GetFieldAt(c)->GetName());
      if (std::find(more.begin(), more.end(), column) == more.end()) more.push_back(column);
    }
    if (static_cast<long long>(rowCnt + 1) * static_cast<long long>(std::max<std::size_t>(1, more.size())) > budget.left) break;
    columns.swap(more);
  }
  qvx_CEditorFieldsTable table;
  table.name = qvx_EditorStdOf(field->GetName());
  for (int k = 0; k < rowCnt; ++k) {
    const qvx_CUtilSnkChunk *row = field->GetChunkAt(k);
    std::vector<std::string> cells;
    for (const std::string &column : columns) {
      const qvx_CUtilSnkField *cell = row->FindField(column.c_str());
      cells.push_back(cell ? Cell(cell) : std::string());
    }
    table.rows.push_back(std::move(cells));
  }
  budget.left -= std::max<int>(1, rowCnt * static_cast<int>(std::max<std::size_t>(1, columns.size())));
  table.columns = std::move(columns);
  if (rowCnt < field->GetChunkCnt()) {
    table.rowsLeftOut = field->GetChunkCnt() - rowCnt;
    budget.cut = true;
  }
  return table;
}

std::vector<qvx_CEditorListItem> ListItems(const qvx_CUtilSnkChunk *chunk, Budget &budget) {
  std::vector<qvx_CEditorListItem> items;
  for (int i = 0; i < chunk->GetFieldCnt() && budget.left > 0; ++i) {
    const qvx_CUtilSnkField *field = chunk->GetFieldAt(i);
    qvx_CEditorListItem item;
    item.name = qvx_EditorStdOf(field->GetName());
    item.values = ValTexts(field, budget.left);
    budget.left -= std::max<int>(1, static_cast<int>(item.values.size()));
    for (int k = 0; k < field->GetChunkCnt() && budget.left > 0; ++k) {
      --budget.left;
      item.chunks.push_back(ListItems(field->GetChunkAt(k), budget));
    }
    const int shown = static_cast<int>(item.values.size() + item.chunks.size());
    if (shown < field->GetValCnt()) {
      item.valuesLeftOut = field->GetValCnt() - shown;
      budget.cut = true;
    }
    items.push_back(std::move(item));
  }
  if (static_cast<int>(items.size()) < chunk->GetFieldCnt()) budget.cut = true;
  return items;
}

// The document's fields not shown, and whether anything was left out; fieldsShown of them were.
template <class View>
void Close(const qvx_CUtilSnkChunk *doc, std::size_t fieldsShown, const Budget &budget, View &view) {
  if (static_cast<int>(fieldsShown) < doc->GetFieldCnt())
    view.fieldsLeftOut = doc->GetFieldCnt() - static_cast<int>(fieldsShown);
  view.truncated = budget.cut || static_cast<int>(fieldsShown) < doc->GetFieldCnt();
}

}  // namespace

qvx_CEditorTableView qvx_EditorTableView(const qvx_CUtilSnkChunk *doc) {
  Budget budget;
  qvx_CEditorTableView view;
  int i = 0;
  for (; i < doc->GetFieldCnt() && budget.left > 0; ++i) {
    const qvx_CUtilSnkField *field = doc->GetFieldAt(i);
    if (field->GetChunkCnt() == 0)
      view.pairs.push_back(Pair(field, budget));
    else
      view.tables.push_back(Table(field, budget));
  }
  Close(doc, static_cast<std::size_t>(i), budget, view);
  return view;
}

qvx_CEditorListView qvx_EditorListView(const qvx_CUtilSnkChunk *doc) {
  Budget budget;
  qvx_CEditorListView view;
  view.items = ListItems(doc, budget);
  Close(doc, view.items.size(), budget, view);
  return view;
}
