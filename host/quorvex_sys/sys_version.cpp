#include "quorvex_sys/sys_version.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

const char qvx_SysBuildTag[] = "quorvex_c164x12u_fwin32vc7x1release";

namespace {

// Modules already warned about, by a hash of their name. A fixed table: the check must not
// allocate (it runs before a host installs its allocator) and holds no allocated static state.
// Past the table's size a module may be warned about again, which is harmless.
constexpr int kWarnedCap = 64;
std::uint64_t g_warned[kWarnedCap];
int g_warnedCnt = 0;

std::uint64_t HashOf(const char *text) {
  std::uint64_t hash = 1469598103934665603ull;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
    hash = (hash ^ *p) * 1099511628211ull;
  return hash;
}

bool TakeFirstWarning(const char *moduleSource) {
  const std::uint64_t hash = HashOf(moduleSource);
  for (int i = 0; i < g_warnedCnt; ++i)
    if (g_warned[i] == hash) return false;
  if (g_warnedCnt < kWarnedCap) g_warned[g_warnedCnt++] = hash;
  return true;
}

}  // namespace

void qvx_SysVersionCheckWith(const char *moduleSource, const char *moduleBuildTag) {
  if (!moduleSource) moduleSource = "?";
  if (!moduleBuildTag) moduleBuildTag = "";
  if (std::strcmp(moduleBuildTag, qvx_SysBuildTag) == 0) return;
  if (!TakeFirstWarning(moduleSource)) return;
  std::fprintf(stderr,
               "%s: warning: module built as \"%s\", but this host is \"%s\"; it may not work "
               "here [sys/sys_version.build_tag_mismatch]\n",
               moduleSource, moduleBuildTag, qvx_SysBuildTag);
  std::fflush(stderr);
}
