/*
 * Builds JSON objects from the editor's view structures, without changing those structures. Trees
 * and lists nest, so their builders recurse: a field writes its chunks through
 * qvx_ServeSnkTreeJson, which in turn writes each chunk's fields through FieldJson. Members that
 * tell of a cut are mostly added only when something was left out, so a reader has to take a
 * missing one as nothing cut.
 */
#include "serve_views.h"

namespace {

using Json = nlohmann::ordered_json;

// Recurses through qvx_ServeSnkTreeJson for nested chunks, so the depth of the calls follows the
// depth of the tree.
Json FieldJson(const qvx_CEditorSnkTreeField &field) {
  Json floats = Json::array(), chunks = Json::array();
  // Pushed as strings, not numbers, so that the spelling reaches the page unchanged.
  for (const double v : field.floats) floats.push_back(qvx_EditorSnkFloatText(v));
  for (const qvx_CEditorSnkTreeChunk &chunk : field.chunks) chunks.push_back(qvx_ServeSnkTreeJson(chunk));
  Json json = {{"name", field.name},
               {"line", field.line},
               {"ints", field.ints},
               {"floats", std::move(floats)},
               {"strs", field.strs},
               {"chunks", std::move(chunks)}};
  if (field.valuesLeftOut > 0) json["values_left_out"] = field.valuesLeftOut;
  return json;
}

// Each chunk of an item is itself a list of items, so it becomes an array inside "chunks". An item
// with two chunks of one item each gives "chunks": [[ITEM], [ITEM]].
Json ListItemsJson(const std::vector<qvx_CEditorListItem> &items) {
  Json json = Json::array();
  for (const qvx_CEditorListItem &item : items) {
    Json chunks = Json::array();
    for (const std::vector<qvx_CEditorListItem> &chunk : item.chunks) chunks.push_back(ListItemsJson(chunk));
    Json one = {{"name", item.name}, {"values", item.values}, {"chunks", std::move(chunks)}};
    if (item.valuesLeftOut > 0) one["values_left_out"] = item.valuesLeftOut;
    json.push_back(std::move(one));
  }
  return json;
}

// What a table and a list say where they are cut.
template <class View>
void AddCut(const View &view, Json &out) {
  if (view.fieldsLeftOut > 0) out["fields_left_out"] = view.fieldsLeftOut;
  if (view.truncated) out["truncated"] = true;
}

void AddTable(const qvx_CEditorTableView &table, Json &out) {
  Json pairs = Json::array(), tables = Json::array();
  for (const qvx_CEditorFieldsPair &pair : table.pairs) {
    Json one = {{"name", pair.name}, {"values", pair.values}};
    if (pair.valuesLeftOut > 0) one["values_left_out"] = pair.valuesLeftOut;
    pairs.push_back(std::move(one));
  }
  for (const qvx_CEditorFieldsTable &rows : table.tables) {
    // "rows" starts as an empty array, so a table without rows still has the member.
    Json one = {{"name", rows.name}, {"columns", rows.columns}, {"rows", Json::array()}};
    for (const std::vector<std::string> &row : rows.rows) one["rows"].push_back(row);
    if (rows.rowsLeftOut > 0) one["rows_left_out"] = rows.rowsLeftOut;
    tables.push_back(std::move(one));
  }
  out["pairs"] = std::move(pairs);
  out["tables"] = std::move(tables);
  AddCut(table, out);
}

void AddWaveform(const qvx_CEditorWaveform &waveform, Json &out) {
  Json peaks = Json::array();
  // The braces hold two numbers and so make an array: low -3 and high 5 become [-3, 5].
  for (const qvx_CEditorWavePeak &peak : waveform.peaks) peaks.push_back({peak.low, peak.high});
  out["sample_rate"] = waveform.sampleRate;
  out["channels"] = waveform.channels;
  out["bits"] = waveform.bits;
  out["frames"] = waveform.frames;
  out["seconds"] = waveform.seconds;
  out["peaks"] = std::move(peaks);
}

}  // namespace

Json qvx_ServeSnkTreeJson(const qvx_CEditorSnkTreeChunk &chunk) {
  Json fields = Json::array();
  for (const qvx_CEditorSnkTreeField &field : chunk.fields) fields.push_back(FieldJson(field));
  Json json = {{"line", chunk.line}, {"fields", std::move(fields)}};
  if (chunk.fieldsLeftOut > 0) json["fields_left_out"] = chunk.fieldsLeftOut;
  return json;
}

Json qvx_ServeNodeJson(const qvx_CEditorNodeView &view) {
  Json out = {{"view", view.view}, {"engine", view.engine}};
  // The first part that is set decides which members are written; with none set, only "view",
  // "engine" and perhaps "error" remain.
  if (view.image) {
    out["format"] = view.image->format;
    out["width"] = view.image->width;
    out["height"] = view.image->height;
  } else if (view.waveform) {
    AddWaveform(*view.waveform, out);
  } else if (view.text) {
    out["lines"] = view.text->lines;
    out["line_cnt"] = view.text->lineCnt;
    // Written even when false, unlike in the other views.
    out["truncated"] = view.text->truncated;
  } else if (view.table) {
    AddTable(*view.table, out);
  } else if (view.list) {
    out["items"] = ListItemsJson(view.list->items);
    AddCut(*view.list, out);
  } else if (view.tree) {
    out["tree"] = qvx_ServeSnkTreeJson(*view.tree);
    // The tree's own counts tell where values are missing; this flag comes from the view, not from
    // the tree.
    if (view.treeCut) out["truncated"] = true;
  }
  if (!view.error.empty()) out["error"] = view.error;
  return out;
}

Json qvx_ServePropFormJson(const qvx_CEditorPropForm &form) {
  // The top chunk is built as a whole, then only its fields are taken over; its "line" is dropped,
  // and its count of fields left out is added again below.
  Json root = qvx_ServeSnkTreeJson(form.root);
  Json json = {{"layout", form.layout}, {"fields", std::move(root["fields"])}};
  if (form.root.fieldsLeftOut > 0) json["fields_left_out"] = form.root.fieldsLeftOut;
  if (form.truncated) json["truncated"] = true;
  if (!form.error.empty()) json["error"] = form.error;
  return json;
}
