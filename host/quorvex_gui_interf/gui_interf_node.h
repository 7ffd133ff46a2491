// qvx_CGuiInterfNode: a document's node in the editor's tree; qvx_CGuiInterfProp: a document's
// property editor; qvx_CGuiInterfDep: what an ilk's CreateEdit answers. Nodes and property
// editors are components created by ident; the creating ilk configures each through Init with
// its parameter chunk (which may be null). Init answers whether the component took the
// configuration.
#pragma once

#include "quorvex_comp/comp_obj.h"
#include "quorvex_gui_interf/gui_interf_api.h"
#include "quorvex_util/util_snk_chunk.h"
#include "quorvex_util/util_str.h"

class qvx_CGuiInterfEnv;

class QVX_GUI_INTERF_API qvx_CGuiInterfNode : public qvx_CCompObj {
 public:
  qvx_CGuiInterfNode();
  ~qvx_CGuiInterfNode() override;
  virtual bool Init(const qvx_CUtilStr &info, qvx_CGuiInterfEnv *env, qvx_CUtilSnkChunk *param) = 0;

  const char *RttiTypeName() const override;
  void *RttiCast(const qvx_CUtilRttiDesc *desc) override;
};

class QVX_GUI_INTERF_API qvx_CGuiInterfProp : public qvx_CCompObj {
 public:
  qvx_CGuiInterfProp();
  ~qvx_CGuiInterfProp() override;
  virtual bool Init(qvx_CGuiInterfEnv *env, qvx_CUtilSnkChunk *param) = 0;

  const char *RttiTypeName() const override;
  void *RttiCast(const qvx_CUtilRttiDesc *desc) override;
};

class QVX_GUI_INTERF_API qvx_CGuiInterfDep {
 public:
  virtual ~qvx_CGuiInterfDep();
};

extern QVX_GUI_INTERF_API const qvx_CUtilRttiDesc qvx_UtilRttiDesc_qvx_CGuiInterfNode;
extern QVX_GUI_INTERF_API const qvx_CUtilRttiDesc qvx_UtilRttiDesc_qvx_CGuiInterfProp;

template <>
struct qvx_CUtilRttiDescOf<qvx_CGuiInterfNode> {
  static const qvx_CUtilRttiDesc *Get() noexcept { return &qvx_UtilRttiDesc_qvx_CGuiInterfNode; }
};

template <>
struct qvx_CUtilRttiDescOf<qvx_CGuiInterfProp> {
  static const qvx_CUtilRttiDesc *Get() noexcept { return &qvx_UtilRttiDesc_qvx_CGuiInterfProp; }
};
