/*
 * Keeps a plain pointer to the environment and relies on the eye's notification to clear it in
 * time.
 */
#include "gui/stdilk/gui_stdilk_env_eye_ref.h"

#include "quorvex_gui_interf/gui_interf_env.h"

qvx_CGuiStdIlkEnvEyeRef::~qvx_CGuiStdIlkEnvEyeRef() {}

void qvx_CGuiStdIlkEnvEyeRef::EyeNotifTargetGone() { m_env = nullptr; }

void qvx_CGuiStdIlkEnvEyeRef::Link(qvx_CGuiInterfEnv *env) {
  EyeAttachTo(env);
  m_env = env;
}
