// qvx_CEditorGenericNode: the host's node component ("node_generic"), a document's node in the
// editor's tree. Its parameter chunk names the view that shows the document:
//
//   node_param = { view = "image" }
//
// Views the editor draws itself: "image" (the picture and its size), "waveform" (a WAV file's
// samples), "text" (the text with line numbers), "table" and "list" (a snk document's fields).
// Views that an editor draws with its engine ("map", "timeline", "material_ball",
// "mesh_preview", "particle_preview") show the snk document's tree here ("tree", as
// editor_snk_json.h writes it, with "truncated": true when it is cut short).
//
// Init records its arguments (the last Init replaces what the one before recorded) and checks
// the parameter: a missing chunk, a missing or malformed "view", an unknown view or any other
// key is a located error that the node keeps for its panel (GetError) instead of reporting it:
// the editor shows it where the view would be. Init answers whether the parameter was taken.
// The environment is kept as a plain pointer for display and comparison only; the parameter
// chunk by a counted reference.
//
// Render(path) reads the document at path through the host's file layer and answers its view as
// JSON for a page to draw: {"view": V, "engine": bool, ...} with the view's own members (see
// the views' headers), or {"view": V, "error": "LOCATION: error: TEXT [IDENT]"} when the
// parameter was malformed or the document cannot be shown. It reports nothing.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "quorvex_gui_interf/gui_interf_env.h"
#include "quorvex_gui_interf/gui_interf_node.h"
#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_snk_chunk.h"
#include "quorvex_util/util_str.h"

class qvx_CEditorGenericNode : public qvx_CGuiInterfNode {
 public:
  qvx_CEditorGenericNode();
  ~qvx_CEditorGenericNode() override;
  bool Init(const qvx_CUtilStr &info, qvx_CGuiInterfEnv *env, qvx_CUtilSnkChunk *param) override;

  int GetInitCnt() const { return m_initCnt; }
  const qvx_CUtilStr &GetInfo() const { return m_info; }
  qvx_CGuiInterfEnv *GetEnv() const { return m_env; }
  qvx_CUtilSnkChunk *GetParam() const { return m_param.Get(); }
  // The view the parameter names (also when unknown); empty when it names none.
  const std::string &GetView() const { return m_view; }
  // The located error about the parameter; empty when it was taken.
  const std::string &GetError() const { return m_error; }
  // Whether the view is one an editor draws with its engine (shown here as the snk tree).
  bool IsEngineView() const;

  nlohmann::ordered_json Render(const std::string &path) const;

 private:
  int m_initCnt;
  qvx_CUtilStr m_info;
  qvx_CGuiInterfEnv *m_env;
  qvx_CUtilPtr<qvx_CUtilSnkChunk> m_param;
  std::string m_view;
  std::string m_error;
};

// The views the node knows, comma-separated, for messages.
extern const char qvx_EditorNodeViewList[];
