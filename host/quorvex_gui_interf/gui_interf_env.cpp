/*
 * Gives the environment and resource finder interfaces their empty constructors and destructors.
 */
#include "quorvex_gui_interf/gui_interf_env.h"

qvx_CGuiInterfEnv::qvx_CGuiInterfEnv() {}

qvx_CGuiInterfEnv::~qvx_CGuiInterfEnv() {}

qvx_CGuiInterfResFinder::qvx_CGuiInterfResFinder() {}

qvx_CGuiInterfResFinder::~qvx_CGuiInterfResFinder() {}
