// qvx_CUtilFileRoot: the project root that the host's file streams resolve relative paths
// against. The editor hands its ilks paths relative to its project ("assets/a.mesh"), and a
// stream opened with an empty base folder and a relative path opens the file under the root of
// the calling thread; with no root set it opens under the working folder, as before.
//
// The root is per thread. A session sets it on the thread that loads it and clears it when it
// goes (editor_session.h), so that several sessions can work on worker threads at once, each on
// its own thread, and a server thread can hold one of its own, without a lock and without
// changing the process's working folder, which threads cannot share. Each thread keeps its root
// in a fixed buffer of its own: nothing is allocated, so nothing is left over when a thread or
// the process ends. Only the owner that set a thread's root clears it, so a session that goes
// while another on the same thread has set its own root leaves that one in place. (A read
// cache for one detection is meant to sit beside the root, per thread as well.)
//
//   qvx_CUtilFileRoot::Set(this, "/projects/demo");   // "assets/a.mesh" opens /projects/demo/assets/a.mesh
//   ...
//   qvx_CUtilFileRoot::Clear(this);
#pragma once

#include "quorvex_util/util_api.h"
#include "quorvex_util/util_str.h"

class QVX_UTIL_API qvx_CUtilFileRoot {
 public:
  // The longest root, in bytes.
  static constexpr int MaxLen = 4095;

  // Sets the calling thread's root to folder, an absolute path (UTF-8, '/' or the system's
  // separators), on behalf of owner. Answers false, and changes nothing, when folder is empty,
  // relative, longer than MaxLen or holds a zero byte.
  static bool Set(const void *owner, const qvx_CUtilStr &folder) noexcept;
  // Clears the calling thread's root when owner set it.
  static void Clear(const void *owner) noexcept;
  // The calling thread's root; "" when none is set.
  static const char *Get() noexcept;
  // path as the file layer opens it: under the calling thread's root when path is relative and
  // a root is set, else path itself.
  static qvx_CUtilStr Resolve(const qvx_CUtilStr &path);
};
