// qvx_CGuiStdIlkEnvEyeRef: the weak link from a path or snk ilk to its environment. It observes
// the environment through the environment's eye base and clears its pointer when the
// environment goes away; after that the ilk's operations that need the environment answer the
// neutral value (null, false, nothing).
#pragma once

#include "quorvex_util/util_eye.h"

class qvx_CGuiInterfEnv;

class qvx_CGuiStdIlkEnvEyeRef : public qvx_CUtilEyeRef {
 public:
  qvx_CGuiStdIlkEnvEyeRef() noexcept : m_env(nullptr) {}
  ~qvx_CGuiStdIlkEnvEyeRef() override;
  void EyeNotifTargetGone() override;

  // Attaches to env's eye base first, then keeps env.
  void Link(qvx_CGuiInterfEnv *env);
  qvx_CGuiInterfEnv *GetEnv() const noexcept { return m_env; }

 private:
  qvx_CGuiInterfEnv *m_env;
};
