// qvx_CGuiInterfIlk: an ilk, one kind of document that the editor knows. A component created by
// ident through a supplier; the host calls Init once, with its environment and the ilk's
// configuration chunk, before any other slot.
//
// The slots keep their order across the module boundary; a new one is appended, never inserted.
// Init and DetectByPath have no base behaviour. Every other slot answers the neutral value here
// (null, false, an empty string, nothing done), except CollectIlkArray, which appends the ilk
// itself, so that a host collects every leaf ilk from its root. Answers that are objects are
// new counted references.
#pragma once

#include "quorvex_comp/comp_obj.h"
#include "quorvex_gui_interf/gui_interf_api.h"
#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_ptr_array.h"
#include "quorvex_util/util_set.h"
#include "quorvex_util/util_snk_chunk.h"
#include "quorvex_util/util_str.h"

class qvx_CGuiInterfEnv;
class qvx_CGuiInterfNode;
class qvx_CGuiInterfProp;
class qvx_CGuiInterfDep;

class QVX_GUI_INTERF_API qvx_CGuiInterfIlk : public qvx_CCompObj {
 public:
  qvx_CGuiInterfIlk();
  ~qvx_CGuiInterfIlk() override;

  virtual void Init(qvx_CGuiInterfEnv *env, qvx_CUtilSnkChunk *chunk) = 0;
  // The ilk that claims the chunk or the file at path, or null.
  virtual qvx_CUtilPtr<qvx_CGuiInterfIlk> DetectByChunk(qvx_CUtilSnkChunk *chunk);
  virtual qvx_CUtilPtr<qvx_CGuiInterfIlk> DetectByPath(const qvx_CUtilStr &path) = 0;
  virtual void CollectIlkArray(qvx_CUtilPtrArray<qvx_CGuiInterfIlk> &array);
  virtual qvx_CUtilStr GetDesc();
  virtual void GetIcon(qvx_CUtilStr &icon, qvx_CUtilStr &info);
  virtual bool HasChunkName();
  virtual qvx_CUtilStr GetChunkName(qvx_CUtilSnkChunk *chunk);
  virtual void SetChunkName(qvx_CUtilSnkChunk *chunk, const qvx_CUtilStr &name);
  virtual qvx_CUtilPtr<qvx_CGuiInterfNode> CreateNode();
  virtual qvx_CGuiInterfDep *CreateEdit();
  virtual qvx_CUtilPtr<qvx_CGuiInterfProp> CreateProp();
  virtual bool CanCreateNewChunk();
  virtual qvx_CUtilPtr<qvx_CUtilSnkChunk> CreateNewChunk();
  virtual bool AllowEditAs();
  virtual bool CanCreateNewFile();
  virtual void CreateNewFile(const qvx_CUtilStr &path);
  virtual qvx_CUtilStr GetDefaultNewName();
  virtual void SelfTest(qvx_CUtilSet<qvx_CUtilStr> &set);

  const char *RttiTypeName() const override;
  void *RttiCast(const qvx_CUtilRttiDesc *desc) override;
};

extern QVX_GUI_INTERF_API const qvx_CUtilRttiDesc qvx_UtilRttiDesc_qvx_CGuiInterfIlk;

template <>
struct qvx_CUtilRttiDescOf<qvx_CGuiInterfIlk> {
  static const qvx_CUtilRttiDesc *Get() noexcept { return &qvx_UtilRttiDesc_qvx_CGuiInterfIlk; }
};
