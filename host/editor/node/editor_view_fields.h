// The "table" and "list" views of a snk document (a localisation table, a sound bank).
//
// Every value is shown as text: ints and floats as the text format writes them, strings as
// they are, a chunk value as "{N fields}" where it stands in a cell.
//
// Table: pairs, the fields that hold no chunk values, each with its values; and tables, one per
// field that holds chunk values: its columns (the field names of its chunks in the order first
// met) and its rows, one per chunk, a cell per column (its values joined by spaces; empty where
// the chunk lacks the field).
//
// List: items, one per field: its values and its chunk values as nested lists of their own
// fields.
//
// Both show at most qvx_EditorSnkTreeMaxValues values (editor_snk_tree.h), in the document's
// order; a table's cell counts one, and shows at most 100 of its values, then "…". Where a view
// is cut it is truncated, and fieldsLeftOut counts the document's fields not shown; a pair's or
// an item's valuesLeftOut its values not shown (an item's chunk values among them); a table's
// rowsLeftOut its rows not shown (0: none left out).
#pragma once

#include <string>
#include <vector>

#include "quorvex_util/util_snk_chunk.h"

struct qvx_CEditorFieldsPair {
  std::string name;
  std::vector<std::string> values;
  int valuesLeftOut = 0;
};

struct qvx_CEditorFieldsTable {
  std::string name;
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
  int rowsLeftOut = 0;
};

struct qvx_CEditorTableView {
  std::vector<qvx_CEditorFieldsPair> pairs;
  std::vector<qvx_CEditorFieldsTable> tables;
  int fieldsLeftOut = 0;
  bool truncated = false;
};

struct qvx_CEditorListItem {
  std::string name;
  std::vector<std::string> values;
  std::vector<std::vector<qvx_CEditorListItem>> chunks;
  int valuesLeftOut = 0;
};

struct qvx_CEditorListView {
  std::vector<qvx_CEditorListItem> items;
  int fieldsLeftOut = 0;
  bool truncated = false;
};

qvx_CEditorTableView qvx_EditorTableView(const qvx_CUtilSnkChunk *doc);
qvx_CEditorListView qvx_EditorListView(const qvx_CUtilSnkChunk *doc);
