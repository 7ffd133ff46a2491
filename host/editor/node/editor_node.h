// qvx_CEditorGenericNode: the host's node component ("node_generic"), a document's node in the
// editor's tree. Its parameter chunk names the view that shows the document:
//
//   node_param = { view = "image" }
//
// Views the editor draws itself: "image" (the picture and its size), "waveform" (a WAV file's
// samples), "text" (the text with line numbers), "table" and "list" (a snk document's fields).
// Views that an editor draws with its engine ("map", "timeline", "material_ball",
// "mesh_preview", "particle_preview") show the snk document's tree here (as editor_snk_tree.h
// cuts it, treeCut when it is cut short). The views are those of editor_params.h.
//
// Init records its arguments (the last Init replaces what the one before recorded) and checks
// the parameter against the host's table of parameters (editor_params.h): a missing chunk, a
// missing or malformed "view", an unknown view or any other key is a located error that the
// node keeps for its panel (GetError, the first of them) instead of reporting it: the editor
// shows it where the view would be. GetParamFaults holds every one, each located at its value
// (the key, or the chunk that lacks it), for a lint that tells them all. Init answers whether
// the parameter was taken.
// The environment is kept as a plain pointer for display and comparison only; the parameter
// chunk by a counted reference.
//
// Render(path) reads the document at path through the host's file layer and answers its view for
// a page to draw: the view's name, whether an engine draws it, and the view's own data (see the
// views' headers), exactly one of them set; or, when the parameter was malformed or the document
// cannot be shown, error ("LOCATION: error: TEXT [IDENT]") and no data. It reports nothing.
//
// The node is reached from its interface through the host's type scheme, which holds across
// library boundaries: qvx_EditorGenericNodeOf(node) answers the host's node behind node, or null
// for null and for a node that another supplier made. RttiTypeName stays its interface's, the
// name that reports of a component met in the wrong place give.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "editor/editor_snk_tree.h"
#include "editor/node/editor_view_fields.h"
#include "editor/node/editor_view_image.h"
#include "editor/node/editor_view_text.h"
#include "editor/node/editor_view_waveform.h"
#include "quorvex_gui_interf/gui_interf_env.h"
#include "quorvex_gui_interf/gui_interf_node.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_snk_chunk.h"
#include "quorvex_util/util_str.h"

struct qvx_CEditorNodeView {
  std::string view;
  bool engine = false;
  std::string error;
  std::optional<qvx_CEditorImageInfo> image;
  std::optional<qvx_CEditorWaveform> waveform;
  std::optional<qvx_CEditorTextLines> text;
  std::optional<qvx_CEditorTableView> table;
  std::optional<qvx_CEditorListView> list;
  std::optional<qvx_CEditorSnkTreeChunk> tree;  // an engine's view
  bool treeCut = false;
};

class qvx_CEditorGenericNode : public qvx_CGuiInterfNode {
 public:
  qvx_CEditorGenericNode();
  ~qvx_CEditorGenericNode() override;
  bool Init(const qvx_CUtilStr &info, qvx_CGuiInterfEnv *env, qvx_CUtilSnkChunk *param) override;
  void *RttiCast(const qvx_CUtilRttiDesc *desc) override;

  int GetInitCnt() const { return m_initCnt; }
  const qvx_CUtilStr &GetInfo() const { return m_info; }
  qvx_CGuiInterfEnv *GetEnv() const { return m_env; }
  qvx_CUtilSnkChunk *GetParam() const { return m_param.Get(); }
  // The view the parameter names (also when unknown); empty when it names none.
  const std::string &GetView() const { return m_view; }
  // The located error about the parameter; empty when it was taken.
  const std::string &GetError() const { return m_error; }
  // Every fault of the parameter, in the order found; empty when it was taken.
  const std::vector<qvx_CUtilMsg> &GetParamFaults() const { return m_faults; }
  // Whether the view is one an editor draws with its engine (shown here as the snk tree).
  bool IsEngineView() const;

  qvx_CEditorNodeView Render(const std::string &path) const;

 private:
  int m_initCnt;
  qvx_CUtilStr m_info;
  qvx_CGuiInterfEnv *m_env;
  qvx_CUtilPtr<qvx_CUtilSnkChunk> m_param;
  std::string m_view;
  std::string m_error;
  std::vector<qvx_CUtilMsg> m_faults;
};

extern const qvx_CUtilRttiDesc qvx_UtilRttiDesc_qvx_CEditorGenericNode;

template <>
struct qvx_CUtilRttiDescOf<qvx_CEditorGenericNode> {
  static const qvx_CUtilRttiDesc *Get() noexcept { return &qvx_UtilRttiDesc_qvx_CEditorGenericNode; }
};

qvx_CEditorGenericNode *qvx_EditorGenericNodeOf(qvx_CGuiInterfNode *node);
