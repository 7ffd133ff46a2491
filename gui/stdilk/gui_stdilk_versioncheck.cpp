// The load-time version check: runs from static initialisation, before the entrance can be
// called, and hands the host the tag this module was built with.

#include "gui/stdilk/gui_stdilk_module.h"
#include "quorvex_sys/sys_version.h"

namespace {

struct VersionCheck {
  VersionCheck() { qvx_SysVersionCheckWith("gui/stdilk/gui_stdilk_versioncheck", qvx_GuiStdIlkBuildTag); }
};

const VersionCheck s_versionCheck;

}  // namespace
