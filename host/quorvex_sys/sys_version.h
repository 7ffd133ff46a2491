// The load-time version check. Every module calls qvx_SysVersionCheckWith once from its static
// initialisation, with the path of its version-check source and the build tag it was built with.
// When the tag differs from the host's own (qvx_SysBuildTag), the host writes one warning to the
// process's error stream that names the module and both tags; it warns once per module name, and
// the module goes on loading: the check never fails a load.
#pragma once

#include "quorvex_sys/sys_api.h"

// The build tag of this host: the component version tag and the build flavour.
extern QVX_SYS_API const char qvx_SysBuildTag[];

QVX_SYS_API void qvx_SysVersionCheckWith(const char *moduleSource, const char *moduleBuildTag);
