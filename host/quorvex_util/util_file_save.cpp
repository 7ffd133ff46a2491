#include "quorvex_util/util_file_save.h"

namespace {

// Plain data set once at start-up; the hints are the caller's static texts.
qvx_CUtilSaveOverrides s_overrides;

}  // namespace

void qvx_UtilFileSetSaveOverrides(const qvx_CUtilSaveOverrides &overrides) noexcept { s_overrides = overrides; }

qvx_CUtilSaveOverrides qvx_UtilFileGetSaveOverrides() noexcept { return s_overrides; }
