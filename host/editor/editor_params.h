// The parameters that the host's node and property editor components read from a kind's
// configuration, in one table: the components check their parameter chunk against it
// (node/editor_node.h, prop/editor_prop.h), and a configuration's lint reads it to name what
// they take.
//
//   node_param = { view = "image" }     # "view", required: one of qvx_EditorViews
//   prop_param = { layout = "level" }   # "layout", optional: a name the page shows; any name
//
// Every view takes the node's one key, "view"; no view reads a key of its own. A view is drawn
// by the editor itself (engine false) or, in an editor, by its engine (engine true: shown here
// as the snk document's tree).
#pragma once

#include <string>

struct qvx_CEditorView {
  const char *name;
  bool engine;
};

extern const qvx_CEditorView qvx_EditorViews[];
extern const int qvx_EditorViewCnt;

// The view named name, or null for a name that is none.
const qvx_CEditorView *qvx_EditorFindView(const std::string &name);
// The views' names, comma-separated, for messages.
std::string qvx_EditorViewList();

// The keys of a component's parameter chunk; any other key is a fault of the parameter.
struct qvx_CEditorParamKeys {
  const char *const *keys;
  int cnt;
};

extern const char qvx_EditorViewKey[];    // "view"
extern const char qvx_EditorLayoutKey[];  // "layout"
extern const qvx_CEditorParamKeys qvx_EditorNodeParamKeys;
extern const qvx_CEditorParamKeys qvx_EditorPropParamKeys;

// The keys' names, comma-separated, for messages.
std::string qvx_EditorParamKeyList(const qvx_CEditorParamKeys &keys);
