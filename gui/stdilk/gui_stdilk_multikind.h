// qvx_CGuiStdIlkMulti ("ilk_multi"): a composite that stands for an ordered list of child ilks.
// Init creates each child of "child_array" by its "ident" through the environment's supplier
// and configures it with its "param" chunk; a child that cannot be created is skipped (the
// creation has reported why) and the rest are still made. Detection answers the first child
// that answers, in configuration order, never the multi ilk itself; collection and self-tests
// are forwarded to every child. It keeps no environment and describes nothing itself.
#pragma once

#include "quorvex_gui_interf/gui_interf_ilk.h"
#include "quorvex_util/util_ptr_array.h"

class qvx_CGuiStdIlkMulti : public qvx_CGuiInterfIlk {
 public:
  qvx_CGuiStdIlkMulti();
  ~qvx_CGuiStdIlkMulti() override;

  // A second call appends the new children behind the first call's.
  void Init(qvx_CGuiInterfEnv *env, qvx_CUtilSnkChunk *chunk) override;
  qvx_CUtilPtr<qvx_CGuiInterfIlk> DetectByChunk(qvx_CUtilSnkChunk *chunk) override;
  qvx_CUtilPtr<qvx_CGuiInterfIlk> DetectByPath(const qvx_CUtilStr &path) override;
  void CollectIlkArray(qvx_CUtilPtrArray<qvx_CGuiInterfIlk> &array) override;
  void SelfTest(qvx_CUtilSet<qvx_CUtilStr> &set) override;

 private:
  qvx_CUtilPtrArray<qvx_CGuiInterfIlk> m_children;
};
