/*
 * Holds one absolute root per thread in a fixed buffer and puts it before relative paths. Set
 * validates before it writes, so a refused folder leaves the previous root and owner in force.
 */
#include "quorvex_util/util_file_root.h"

#include <cstring>

#include "quorvex_util/util_file_sys.h"
#include "quorvex_util/util_str_buf.h"

namespace {

// Each thread's root, its length, and who set it.
thread_local char t_root[qvx_CUtilFileRoot::MaxLen + 1];
thread_local int t_rootLen = 0;
thread_local const void *t_owner = nullptr;

}  // namespace

bool qvx_CUtilFileRoot::Set(const void *owner, const qvx_CUtilStr &folder) noexcept {
  const int len = folder.GetLen();
  // A folder with an inner zero byte, such as 4 bytes with a zero as the third, gives strlen 2 and
  // is refused.
  if (len == 0 || len > MaxLen || std::strlen(folder.GetStr()) != static_cast<std::size_t>(len) ||
      !qvx_CUtilFileSys::IsAbsolute(folder))
    return false;
  std::memcpy(t_root, folder.GetStr(), static_cast<std::size_t>(len) + 1);
  t_rootLen = len;
  t_owner = owner;
  return true;
}

void qvx_CUtilFileRoot::Clear(const void *owner) noexcept {
  if (t_owner != owner) return;
  t_root[0] = '\0';
  t_rootLen = 0;
  t_owner = nullptr;
}

const char *qvx_CUtilFileRoot::Get() noexcept { return t_rootLen > 0 ? t_root : ""; }

qvx_CUtilStr qvx_CUtilFileRoot::Resolve(const qvx_CUtilStr &path) {
  if (t_rootLen == 0 || path.IsEmpty() || qvx_CUtilFileSys::IsAbsolute(path)) return path;
  qvx_CUtilStrBuf joined;
  joined.Append(t_root, t_rootLen);
  // Root "/p" and path "a" give "/p/a"; root "/" already ends in a separator and gives "/a".
  if (t_root[t_rootLen - 1] != '/' && t_root[t_rootLen - 1] != '\\') joined.Append('/');
  joined.Append(path);
  return joined.ToStr();
}
