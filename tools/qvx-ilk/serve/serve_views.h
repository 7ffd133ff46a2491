// The JSON of what the host's node and property editor show (editor/node/editor_node.h,
// editor/prop/editor_prop.h), as /api/item answers it; the host speaks no JSON, so it is made
// here, at the server's edge.
//
// A snk tree (qvx_ServeSnkTreeJson): a chunk is {"line": L, "fields": [FIELD...]}; a field is
// {"name": N, "line": L, "ints": [...], "floats": [...], "strs": [...], "chunks": [CHUNK...]},
// its values by kind in the tree's own order. Ints are JSON numbers; floats are the text format's
// own spelling ("12.0", "-inf", "nan"), since JSON has no inf or nan and a page must not turn 1.0
// into the int 1. Strings are their bytes; the server's dump shows bytes that are not UTF-8 as
// U+FFFD. A tree cut short has "values_left_out": K on a field and "fields_left_out": K on a
// chunk, where they leave values out.
//
// A node (qvx_ServeNodeJson): {"view": V, "engine": bool, ...} with the view's own members,
// then "error": "LOCATION: error: TEXT [IDENT]" where the node cannot show the document:
//   image     "format", "width", "height"
//   waveform  "sample_rate", "channels", "bits", "frames", "seconds", "peaks": [[MIN, MAX]...]
//   text      "lines", "line_cnt", "truncated"
//   table     "pairs": [{"name", "values": [TEXT...]}], "tables": [{"name", "columns", "rows"}]
//   list      "items": [{"name", "values": [TEXT...], "chunks": [[ITEM...]...]}]
//   engine's  "tree": the snk tree
// and, where a table, a list or a tree is cut short, "truncated": true, "fields_left_out": K for
// the document's fields not shown, "values_left_out": K on a pair or an item, "rows_left_out": K
// on a table.
//
// A form (qvx_ServePropFormJson): {"layout": L, "fields": the top chunk's fields as the snk tree
// writes them}, then "fields_left_out", "truncated" where it is cut, and "error" when the
// property editor's parameter was malformed.
#pragma once

#include <nlohmann/json.hpp>

#include "editor/editor_snk_tree.h"
#include "editor/node/editor_node.h"
#include "editor/prop/editor_prop.h"

nlohmann::ordered_json qvx_ServeSnkTreeJson(const qvx_CEditorSnkTreeChunk &chunk);
nlohmann::ordered_json qvx_ServeNodeJson(const qvx_CEditorNodeView &view);
nlohmann::ordered_json qvx_ServePropFormJson(const qvx_CEditorPropForm &form);
