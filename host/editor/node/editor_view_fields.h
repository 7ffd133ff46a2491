// The "table" and "list" views of a snk document (a localisation table, a sound bank).
//
// Every value is shown as text: ints and floats as the text format writes them, strings as
// they are, a chunk value as "{N fields}" where it stands in a cell.
//
// Table: "pairs", the fields that hold no chunk values as [{"name", "values": [TEXT...]}], and
// "tables", one per field that holds chunk values: {"name", "columns": the field names of its
// chunks in the order first met, "rows": one per chunk, a cell per column (its values joined by
// spaces; empty where the chunk lacks the field)}.
//
// List: "items", one per field: {"name", "values": [TEXT...], "chunks": [[ITEM...]...]}, the
// chunk values as nested lists of their own fields.
//
// Both show at most qvx_EditorSnkJsonMaxValues values (editor_snk_json.h), in the document's
// order; a table's cell counts one, and shows at most 100 of its values, then "…". Where a view
// is cut it has "truncated": true, and "fields_left_out": K for the document's fields not shown;
// a pair or an item "values_left_out": K (an item's chunk values among them); a table
// "rows_left_out": K.
#pragma once

#include <nlohmann/json.hpp>

#include "quorvex_util/util_snk_chunk.h"

void qvx_EditorTableView(const qvx_CUtilSnkChunk *doc, nlohmann::ordered_json &out);
void qvx_EditorListView(const qvx_CUtilSnkChunk *doc, nlohmann::ordered_json &out);
