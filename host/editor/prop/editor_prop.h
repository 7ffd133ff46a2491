// qvx_CEditorGenericProp: the host's property editor component ("prop_generic"): a snk
// document's fields as a form. The edits made in the form are applied to the document's tree by
// qvx_CEditorPropEdits (editor_prop_edits.h).
//
//   prop_param = { layout = "level" }      # optional; names the form's layout for the page
//
// Init records its arguments (the last Init replaces what the one before recorded) and checks
// the parameter, which may be null, against the host's table of parameters (editor_params.h): a
// malformed "layout" or any other key is a located error kept for the panel (GetError, the
// first of them), not reported; GetParamFaults holds every one. Init answers whether the
// parameter was taken.
// The environment is kept as a plain pointer, for display and comparison only.
//
// Form(doc): the layout, the document's tree as editor_snk_tree.h cuts it (root: its top chunk,
// with fieldsLeftOut when fields of it are not shown), truncated when the tree is cut short, and
// the parameter's error (empty when it was taken).
//
// qvx_EditorGenericPropOf(prop) answers the host's property editor behind prop through the
// host's type scheme, or null for null and for one that another supplier made. RttiTypeName stays
// its interface's, the name that reports of a component met in the wrong place give.
#pragma once

#include <string>
#include <vector>

#include "editor/editor_snk_tree.h"
#include "quorvex_gui_interf/gui_interf_env.h"
#include "quorvex_gui_interf/gui_interf_node.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_snk_chunk.h"

struct qvx_CEditorPropForm {
  std::string layout;
  qvx_CEditorSnkTreeChunk root;
  bool truncated = false;
  std::string error;
};

class qvx_CEditorGenericProp : public qvx_CGuiInterfProp {
 public:
  qvx_CEditorGenericProp();
  ~qvx_CEditorGenericProp() override;
  bool Init(qvx_CGuiInterfEnv *env, qvx_CUtilSnkChunk *param) override;
  void *RttiCast(const qvx_CUtilRttiDesc *desc) override;

  int GetInitCnt() const { return m_initCnt; }
  qvx_CGuiInterfEnv *GetEnv() const { return m_env; }
  qvx_CUtilSnkChunk *GetParam() const { return m_param.Get(); }
  const std::string &GetLayout() const { return m_layout; }
  const std::string &GetError() const { return m_error; }
  const std::vector<qvx_CUtilMsg> &GetParamFaults() const { return m_faults; }

  qvx_CEditorPropForm Form(const qvx_CUtilSnkChunk *doc) const;

 private:
  int m_initCnt;
  qvx_CGuiInterfEnv *m_env;
  qvx_CUtilPtr<qvx_CUtilSnkChunk> m_param;
  std::string m_layout;
  std::string m_error;
  std::vector<qvx_CUtilMsg> m_faults;
};

extern const qvx_CUtilRttiDesc qvx_UtilRttiDesc_qvx_CEditorGenericProp;

template <>
struct qvx_CUtilRttiDescOf<qvx_CEditorGenericProp> {
  static const qvx_CUtilRttiDesc *Get() noexcept { return &qvx_UtilRttiDesc_qvx_CEditorGenericProp; }
};

qvx_CEditorGenericProp *qvx_EditorGenericPropOf(qvx_CGuiInterfProp *prop);
