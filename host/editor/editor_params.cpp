/*
 * Holds the constant tables of views and parameter keys, and the functions that search them or
 * join their names in table order.
 */
#include "editor/editor_params.h"

const qvx_CEditorView qvx_EditorViews[] = {
    {"image", false},         {"waveform", false}, {"text", false},          {"table", false},
    {"list", false},          {"map", true},       {"timeline", true},       {"material_ball", true},
    {"mesh_preview", true},   {"particle_preview", true},
};
const int qvx_EditorViewCnt = static_cast<int>(sizeof qvx_EditorViews / sizeof qvx_EditorViews[0]);

const char qvx_EditorViewKey[] = "view";
const char qvx_EditorLayoutKey[] = "layout";

namespace {
const char *const kNodeKeys[] = {qvx_EditorViewKey};
const char *const kPropKeys[] = {qvx_EditorLayoutKey};
}  // namespace

// The count is written by hand: a key added to kNodeKeys stays unseen until it grows too.
const qvx_CEditorParamKeys qvx_EditorNodeParamKeys = {kNodeKeys, 1};
const qvx_CEditorParamKeys qvx_EditorPropParamKeys = {kPropKeys, 1};

// Matches the whole name, case included, so "Image" answers null; the result points into the
// static table and must not be freed.
const qvx_CEditorView *qvx_EditorFindView(const std::string &name) {
  for (int i = 0; i < qvx_EditorViewCnt; ++i)
    if (name == qvx_EditorViews[i].name) return &qvx_EditorViews[i];
  return nullptr;
}

std::string qvx_EditorViewList() {
  std::string list;
  // Without the std::string conversion, + would have two C strings to join, which does not
  // compile.
  for (int i = 0; i < qvx_EditorViewCnt; ++i) list += (i == 0 ? "" : ", ") + std::string(qvx_EditorViews[i].name);
  return list;
}

std::string qvx_EditorParamKeyList(const qvx_CEditorParamKeys &keys) {
  std::string list;
  for (int i = 0; i < keys.cnt; ++i) list += (i == 0 ? "" : ", ") + std::string(keys.keys[i]);
  return list;
}
