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
#pragma once

#include <nlohmann/json.hpp>

#include "quorvex_util/util_snk_chunk.h"

void qvx_EditorTableView(const qvx_CUtilSnkChunk *doc, nlohmann::ordered_json &out);
void qvx_EditorListView(const qvx_CUtilSnkChunk *doc, nlohmann::ordered_json &out);
