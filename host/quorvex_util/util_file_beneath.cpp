#include "quorvex_util/util_file_beneath.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "quorvex_sys/sys_alloc.h"
#include "quorvex_sys/sys_assert.h"
#include "quorvex_util/util_file_root.h"
#include "quorvex_util/util_str_buf.h"

#if defined(_WIN32)
#  ifndef WIN32_LEAN_AND_MEAN
#    define WIN32_LEAN_AND_MEAN
#  endif
#  include <windows.h>
#else
#  include <cerrno>
#  include <cstdio>
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <sys/syscall.h>
#  include <unistd.h>
#endif

namespace {

typedef qvx_CUtilFileSys Sys;
typedef qvx_CUtilFileSys::Handle Handle;
typedef qvx_CUtilFileSys::Place Place;

thread_local qvx_CUtilFileBeneathScope *t_scope = nullptr;

// The way of the process: not yet decided, or a qvx_EUtilFileBeneathWay.
constexpr int kUndecided = -1;
std::atomic<int> s_way{kUndecided};

int Decide() noexcept;

qvx_EUtilFileBeneathWay Way() noexcept {
  int way = s_way.load(std::memory_order_acquire);
  if (way == kUndecided) {
    way = Decide();
    s_way.store(way, std::memory_order_release);
  }
  return static_cast<qvx_EUtilFileBeneathWay>(way);
}

// The root's folder opened, or false with the system's reason.
bool OpenRoot(const char *path, Handle *root, int *err);
void CloseRoot(Handle root) noexcept;

// The folder that the calling thread's streams open beneath: its scope's, or, without one, opened
// for the holder alone.
class RootHold {
 public:
  RootHold() = default;
  ~RootHold() {
    if (m_owned) CloseRoot(m_handle);
  }
  RootHold(const RootHold &) = delete;
  RootHold &operator=(const RootHold &) = delete;

  bool Take(int *err);
  Handle Get() const noexcept { return m_handle; }

 private:
  Handle m_handle = qvx_UtilFileNoHandle;
  bool m_owned = false;
};

const char *RootPath() noexcept {
  const char *root = qvx_CUtilFileRoot::Get();
  return *root ? root : ".";
}

void Unreachable(qvx_CUtilFileLook &look, int err) {
  look.reason = Sys::ErrText(err);
  look.denied = Sys::IsDenied(err);
  look.refusedName = Sys::IsRefusedName(err);
}

}  // namespace

// The scope's root, of which this is the friend: opened at its first use, and again when the
// thread's root has changed since.
class qvx_CUtilFileBeneathAccess {
 public:
  static bool TakeScopeRoot(qvx_CUtilFileBeneathScope *scope, Handle *root, int *err) {
    const char *path = RootPath();
    if (scope->m_root != qvx_UtilFileNoHandle && scope->m_rootPath == path) {
      *root = scope->m_root;
      return true;
    }
    // First use, or the thread has another root now.
    const qvx_CUtilStr wanted(path);
    Handle opened = qvx_UtilFileNoHandle;
    if (!OpenRoot(path, &opened, err)) return false;
    if (scope->m_root != qvx_UtilFileNoHandle) CloseRoot(scope->m_root);
    scope->m_root = opened;
    scope->m_rootPath = wanted;
    *root = opened;
    return true;
  }
};

namespace {

bool RootHold::Take(int *err) {
  if (t_scope) return qvx_CUtilFileBeneathAccess::TakeScopeRoot(t_scope, &m_handle, err);
  if (!OpenRoot(RootPath(), &m_handle, err)) return false;
  m_owned = true;
  return true;
}

}  // namespace

qvx_CUtilFileBeneathScope::qvx_CUtilFileBeneathScope() : m_outer(t_scope), m_root(qvx_UtilFileNoHandle) {
  // A root that cannot be opened yet is tried again at each open, which reports why.
  Handle root = qvx_UtilFileNoHandle;
  int err = 0;
  qvx_CUtilFileBeneathAccess::TakeScopeRoot(this, &root, &err);
  t_scope = this;
}

qvx_CUtilFileBeneathScope::~qvx_CUtilFileBeneathScope() {
  QVX_ASSERT(t_scope == this);
  t_scope = m_outer;
  if (m_root != qvx_UtilFileNoHandle) CloseRoot(m_root);
}

qvx_EUtilFileBeneathWay qvx_UtilFileBeneathWay() noexcept { return Way(); }

void qvx_UtilFileForceBeneathWalk(bool on) noexcept {
#if defined(_WIN32)
  (void)on;
#else
  s_way.store(on ? static_cast<int>(qvx_EUtilFileBeneathWay::Walk) : kUndecided, std::memory_order_release);
#endif
}

bool qvx_CUtilFileBeneath::Applies(const qvx_CUtilStr &path) noexcept {
  return t_scope && !path.IsEmpty() && !Sys::IsAbsolute(path);
}

#if defined(_WIN32)

namespace {

int Decide() noexcept { return static_cast<int>(qvx_EUtilFileBeneathWay::FinalPath); }

HANDLE AsHandle(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

// A handle that reads nothing, only where the file or folder at path is and what the system
// knows of it; null when it cannot be opened, with the reason in GetLastError.
HANDLE OpenForInfo(const qvx_CUtilStr &path) {
  const int len = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.GetStr(), path.GetLen() + 1, nullptr, 0);
  if (len <= 0) return nullptr;
  wchar_t *wide = static_cast<wchar_t *>(qvx_SysNewArrayOrThrow(static_cast<std::size_t>(len) * sizeof(wchar_t)));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.GetStr(), path.GetLen() + 1, wide, len);
  const HANDLE file = CreateFileW(wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const DWORD code = GetLastError();
  qvx_SysDeleteArrayFunc(wide);
  SetLastError(code);
  return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

bool OpenRoot(const char *path, Handle *root, int *err) {
  const HANDLE folder = OpenForInfo(path);
  if (!folder) {
    *err = static_cast<int>(GetLastError());
    return false;
  }
  *root = reinterpret_cast<Handle>(folder);
  return true;
}

void CloseRoot(Handle root) noexcept { CloseHandle(AsHandle(root)); }

// rel under the root's final path, as Windows opens it.
bool FullPath(Handle root, const qvx_CUtilStr &rel, qvx_CUtilStr *full, int *err) {
  const qvx_CUtilStr base = Sys::FinalPath(root);
  if (base.IsEmpty()) {
    *err = static_cast<int>(GetLastError());
    return false;
  }
  *full = Sys::JoinPath(base, rel);
  return true;
}

// Opens rel for what the system knows of it, kept only under the root.
bool OpenInfoBeneath(Handle root, const qvx_CUtilStr &rel, HANDLE *file, int *err) {
  qvx_CUtilStr full;
  if (!FullPath(root, rel, &full, err)) return false;
  *file = OpenForInfo(full);
  if (!*file) {
    *err = static_cast<int>(GetLastError());
    return false;
  }
  if (Sys::IsUnderFolder(reinterpret_cast<Handle>(*file), root)) return true;
  CloseHandle(*file);
  *err = Sys::LeadsOut;
  return false;
}

}  // namespace

bool qvx_CUtilFileBeneath::OpenRead(const qvx_CUtilStr &rel, Handle *handle, int *err) {
  RootHold root;
  qvx_CUtilStr full;
  if (!root.Take(err) || !FullPath(root.Get(), rel, &full, err) || !Sys::OpenRead(full, handle, err)) return false;
  if (Sys::IsUnderFolder(*handle, root.Get())) return true;
  int ignored = 0;
  Sys::Close(*handle, &ignored);
  *handle = qvx_UtilFileNoHandle;
  *err = Sys::LeadsOut;
  return false;
}

bool qvx_CUtilFileBeneath::IdentAt(const qvx_CUtilStr &rel, qvx_CUtilFileIdent *ident, int *err) {
  *ident = qvx_CUtilFileIdent();
  RootHold root;
  HANDLE file = nullptr;
  if (!root.Take(err)) return false;
  if (!OpenInfoBeneath(root.Get(), rel, &file, err)) return Sys::IsMissing(*err);
  bool isRegular = false;
  std::int64_t size = 0;
  const bool ok = Sys::GetRegularSize(reinterpret_cast<Handle>(file), &isRegular, &size, ident, err);
  CloseHandle(file);
  return ok;
}

bool qvx_CUtilFileBeneath::OpenPlace(const qvx_CUtilStr &rel, bool followLast, Place *place, int *err) {
  *place = Place();
  RootHold root;
  qvx_CUtilStr full;
  if (!root.Take(err) || !FullPath(root.Get(), rel, &full, err)) return false;
  qvx_CUtilStr target = full;
  if (followLast && !Sys::ResolveLinks(full, &target, err)) return false;
  const int nameStart = Sys::NameStart(target);
  const qvx_CUtilStr name(target.GetStr() + nameStart, target.GetLen() - nameStart);
  const bool isFolder = name.IsEmpty() || name == "." || name == "..";
  const qvx_CUtilStr folderPath = isFolder ? target : qvx_CUtilStr(target.GetStr(), nameStart);
  const HANDLE folder = OpenForInfo(folderPath);
  if (!folder) {
    *err = static_cast<int>(GetLastError());
    return false;
  }
  const qvx_CUtilStr folderFinal = Sys::FinalPath(reinterpret_cast<Handle>(folder));
  if (folderFinal.IsEmpty() || !Sys::IsUnderFolder(reinterpret_cast<Handle>(folder), root.Get())) {
    CloseHandle(folder);
    *err = Sys::LeadsOut;
    return false;
  }
  place->folder = reinterpret_cast<Handle>(folder);
  place->name = Sys::JoinPath(folderFinal, isFolder ? qvx_CUtilStr(".") : name);
  return true;
}

qvx_CUtilStr qvx_CUtilFileBeneath::SysPathOf(const Place &place) { return place.name; }

qvx_CUtilFileLook qvx_UtilFileLookBeneath(const qvx_CUtilStr &rel) {
  qvx_CUtilFileLook look;
  RootHold root;
  HANDLE file = nullptr;
  int err = 0;
  if (!root.Take(&err) || !OpenInfoBeneath(root.Get(), rel, &file, &err)) {
    look.kind = Sys::IsMissing(err)      ? qvx_EUtilFileLook::Missing
                : Sys::IsLeadingOut(err) ? qvx_EUtilFileLook::LeadsOut
                                         : qvx_EUtilFileLook::Unreachable;
    if (look.kind == qvx_EUtilFileLook::Unreachable) Unreachable(look, err);
    return look;
  }
  BY_HANDLE_FILE_INFORMATION info;
  const bool onDisk = GetFileType(file) == FILE_TYPE_DISK;
  if (!onDisk || !GetFileInformationByHandle(file, &info))
    look.kind = qvx_EUtilFileLook::Other;
  else
    look.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? qvx_EUtilFileLook::Folder
                                                                  : qvx_EUtilFileLook::Regular;
  CloseHandle(file);
  return look;
}

#else  // Linux

namespace {

// The kernel's struct open_how (its first version, 24 bytes) and the resolve flags used here;
// glibc 2.36 declares neither, and has no wrapper for the call.
struct OpenHow {
  std::uint64_t flags;
  std::uint64_t mode;
  std::uint64_t resolve;
};
constexpr std::uint64_t kResolveNoMagicLinks = 0x02;
constexpr std::uint64_t kResolveBeneath = 0x08;
#  if defined(SYS_openat2)
constexpr long kSysOpenat2 = SYS_openat2;
#  else
constexpr long kSysOpenat2 = 437;
#  endif

// Links followed on one way before giving up, as the system does.
constexpr int kMaxLinkHops = 40;
// The longest path that a walk takes on, links' texts included.
constexpr int kMaxPathLen = 4096;
// Tries of an openat2 that a rename elsewhere made give up (EAGAIN), before the walk takes over.
constexpr int kRenameRetries = 8;

bool Failed(int *err) {
  *err = errno;
  return false;
}

// Closes a descriptor when it goes, unless released.
class FdCloser {
 public:
  explicit FdCloser(int fd) : m_fd(fd) {}
  ~FdCloser() {
    if (m_fd >= 0) close(m_fd);
  }
  FdCloser(const FdCloser &) = delete;
  FdCloser &operator=(const FdCloser &) = delete;
  int Release() noexcept {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
  }

 private:
  int m_fd;
};

long Openat2Call(int dir, const char *path, std::uint64_t flags) {
  OpenHow how = {flags | O_CLOEXEC, 0, kResolveBeneath | kResolveNoMagicLinks};
  return syscall(kSysOpenat2, dir, path, &how, sizeof how);
}

int Decide() noexcept {
  const char *forced = std::getenv("QVX_UTIL_FILE_BENEATH");
  if (forced && std::strcmp(forced, "walk") == 0) return static_cast<int>(qvx_EUtilFileBeneathWay::Walk);
  // ENOSYS (no openat2), EPERM (a filter forbids it), EINVAL (flags that the kernel does not
  // know): the walk. Opening "." beneath itself fails for no other reason.
  const long fd = Openat2Call(AT_FDCWD, ".", O_PATH | O_DIRECTORY);
  if (fd < 0) return static_cast<int>(qvx_EUtilFileBeneathWay::Walk);
  close(static_cast<int>(fd));
  return static_cast<int>(qvx_EUtilFileBeneathWay::Openat2);
}

bool OpenRoot(const char *path, Handle *root, int *err) {
  int fd;
  do fd = open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return Failed(err);
  *root = fd;
  return true;
}

void CloseRoot(Handle root) noexcept { close(static_cast<int>(root)); }

// openat2 beneath dir; EAGAIN when renames elsewhere kept it from an answer.
bool Openat2(int dir, const char *path, std::uint64_t flags, int *fd, int *err) {
  for (int attempt = 0;;) {
    const long got = Openat2Call(dir, *path ? path : ".", flags);
    if (got >= 0) {
      *fd = static_cast<int>(got);
      return true;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN && ++attempt < kRenameRetries) continue;
    return Failed(err);
  }
}

// The text of the link open at fd (O_PATH | O_NOFOLLOW): the link that was looked at, not
// whatever is at its name by now. A link with no text leads nowhere (ENOENT), and an absolute
// one is refused (EXDEV), as openat2 refuses it beneath a folder.
bool ReadLinkText(int fd, qvx_CUtilStr *text, int *err) {
  char *buf = static_cast<char *>(qvx_SysNewArrayOrThrow(kMaxPathLen + 1));
  const ssize_t len = readlinkat(fd, "", buf, kMaxPathLen + 1);
  bool ok = true;
  if (len < 0) {
    ok = Failed(err);
  } else if (len > kMaxPathLen) {
    *err = ENAMETOOLONG;
    ok = false;
  } else if (len == 0 || buf[0] == '/') {
    *err = len == 0 ? ENOENT : EXDEV;
    ok = false;
  } else {
    try {
      *text = qvx_CUtilStr(buf, static_cast<int>(len));
    } catch (...) {
      qvx_SysDeleteArrayFunc(buf);
      throw;
    }
  }
  qvx_SysDeleteArrayFunc(buf);
  return ok;
}

// What a resolution opens at its end.
enum Want {
  WantRead,    // the file, for reading
  WantPath,    // the file, to look at (O_PATH)
  WantPlace,   // its folder and name, a link at the end followed
  WantPlaceAsIs  // its folder and name as the path gives them
};

// The folder that a walk has reached, and the names of the folders entered from the root to
// it, none of them a link.
class Walker {
 public:
  explicit Walker(int root) : m_root(root), m_fd(root) {}
  ~Walker() { CloseCurrent(); }
  Walker(const Walker &) = delete;
  Walker &operator=(const Walker &) = delete;

  int Fd() const noexcept { return m_fd; }
  // Enters the folder open at fd, which it takes.
  void Down(int fd, const char *name, int len) {
    CloseCurrent();
    m_fd = fd;
    if (m_names.GetLen() > 0) m_names.Append('/');
    m_names.Append(name, len);
  }
  // "..": the folder before, by the names that led here, each opened again from the root and
  // never through a link; above the root it leads out.
  bool Up(int *err) {
    const char *names = m_names.GetData();
    int len = m_names.GetLen();
    if (len == 0) {
      *err = EXDEV;
      return false;
    }
    while (len > 0 && names[len - 1] != '/') --len;
    const qvx_CUtilStr kept(names, len > 0 ? len - 1 : 0);
    CloseCurrent();
    m_names.Clear();
    const char *text = kept.GetStr();
    for (int at = 0; at < kept.GetLen();) {
      int end = at;
      while (end < kept.GetLen() && text[end] != '/') ++end;
      const qvx_CUtilStr name(text + at, end - at);
      int fd;
      do fd = openat(m_fd, name.GetStr(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
      while (fd < 0 && errno == EINTR);
      if (fd < 0) return Failed(err);
      struct stat info;
      const bool stated = fstat(fd, &info) == 0;
      if (!stated || !S_ISDIR(info.st_mode)) {
        *err = stated ? ENOTDIR : errno;
        close(fd);
        return false;
      }
      Down(fd, name.GetStr(), name.GetLen());
      at = end + 1;
    }
    return true;
  }
  // The folder reached, with a descriptor of the caller's own, and name in it.
  bool GivePlace(const qvx_CUtilStr &name, Place *place, int *err) {
    int fd = m_fd;
    if (fd == m_root) {
      fd = fcntl(m_root, F_DUPFD_CLOEXEC, 0);
      if (fd < 0) return Failed(err);
    } else {
      m_fd = m_root;
    }
    place->folder = fd;
    place->name = name;
    return true;
  }

 private:
  void CloseCurrent() noexcept {
    if (m_fd != m_root) close(m_fd);
    m_fd = m_root;
  }

  int m_root;
  int m_fd;
  qvx_CUtilStrBuf m_names;
};

// The end of a path that names the folder reached itself ("", ".", "a/..").
bool EndAtFolder(Walker &walker, Want want, int *fd, Place *place, int *err) {
  if (want == WantPlace || want == WantPlaceAsIs) return walker.GivePlace(".", place, err);
  const int flags = want == WantPath ? O_PATH : O_RDONLY | O_NONBLOCK | O_NOCTTY;
  do *fd = openat(walker.Fd(), ".", flags | O_CLOEXEC);
  while (*fd < 0 && errno == EINTR);
  return *fd >= 0 || Failed(err);
}

// rel resolved from root, one step at a time: what want asks for, in *fd or *place.
bool Walk(int root, const qvx_CUtilStr &rel, Want want, int *fd, Place *place, int *err) {
  Walker walker(root);
  qvx_CUtilStr pending = rel;
  int at = 0;
  int hops = 0;
  for (;;) {
    const char *text = pending.GetStr();
    const int len = pending.GetLen();
    while (at < len && text[at] == '/') ++at;
    if (at == len) return EndAtFolder(walker, want, fd, place, err);
    int end = at;
    while (end < len && text[end] != '/') ++end;
    int next = end;
    while (next < len && text[next] == '/') ++next;
    const bool last = next == len;
    // "a/" names a folder, as the system takes it.
    const bool mustBeFolder = last && end < len;
    const qvx_CUtilStr step(text + at, end - at);
    if (step == ".") {
      at = end;
      continue;
    }
    if (step == "..") {
      if (!walker.Up(err)) return false;
      at = end;
      continue;
    }
    if (last && want == WantPlaceAsIs) return walker.GivePlace(step, place, err);
    if (last && want == WantRead) {
      do *fd = openat(walker.Fd(), step.GetStr(),
                      O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC | (mustBeFolder ? O_DIRECTORY : 0));
      while (*fd < 0 && errno == EINTR);
      if (*fd >= 0) return true;
      // A link (which O_DIRECTORY may answer as no folder): read below.
      if (errno != ELOOP && !(mustBeFolder && errno == ENOTDIR)) return Failed(err);
    }
    int opened;
    do opened = openat(walker.Fd(), step.GetStr(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    while (opened < 0 && errno == EINTR);
    if (opened < 0) {
      if (errno == ENOENT && last && want == WantPlace) return walker.GivePlace(step, place, err);
      return Failed(err);
    }
    FdCloser closer(opened);
    struct stat info;
    if (fstat(opened, &info) != 0) return Failed(err);
    if (S_ISLNK(info.st_mode)) {
      if (++hops > kMaxLinkHops) {
        *err = ELOOP;
        return false;
      }
      qvx_CUtilStr target;
      if (!ReadLinkText(opened, &target, err)) return false;
      // The link's text takes its place, taken from the folder that holds the link, and the rest
      // of the path follows it.
      qvx_CUtilStrBuf joined;
      joined.Append(target);
      if (!last) {
        joined.Append('/');
        joined.Append(text + next, len - next);
      } else if (mustBeFolder) {
        joined.Append('/');
      }
      if (joined.GetLen() > kMaxPathLen) {
        *err = ENAMETOOLONG;
        return false;
      }
      pending = joined.ToStr();
      at = 0;
      continue;
    }
    if (!last || mustBeFolder) {
      if (!S_ISDIR(info.st_mode)) {
        *err = ENOTDIR;
        return false;
      }
    }
    if (!last) {
      walker.Down(closer.Release(), step.GetStr(), step.GetLen());
      at = end;
      continue;
    }
    if (want == WantPath) {
      *fd = closer.Release();
      return true;
    }
    if (want == WantPlace) return walker.GivePlace(step, place, err);
    // A read that met a link that is no link now: the step again, counted against the bound,
    // since a name flipped back and forth would otherwise hold the walk.
    if (++hops > kMaxLinkHops) {
      *err = ELOOP;
      return false;
    }
  }
}

bool OpenFile(int root, const qvx_CUtilStr &rel, Want want, int *fd, int *err) {
  if (Way() == qvx_EUtilFileBeneathWay::Openat2) {
    const std::uint64_t flags = want == WantPath ? O_PATH : O_RDONLY | O_NONBLOCK | O_NOCTTY;
    if (Openat2(root, rel.GetStr(), flags, fd, err)) return true;
    if (*err != EAGAIN) return false;
  }
  return Walk(root, rel, want, fd, nullptr, err);
}

// OpenPlace by openat2: the folder part opened beneath the root, and a link at the end read
// and joined to that folder part's text, for the next round to resolve from the root again.
bool OpenPlace2(int root, const qvx_CUtilStr &rel, bool followLast, Place *place, int *err) {
  qvx_CUtilStr current = rel;
  for (int hop = 0;; ++hop) {
    const char *text = current.GetStr();
    int len = current.GetLen();
    while (len > 0 && text[len - 1] == '/') --len;
    int nameStart = len;
    while (nameStart > 0 && text[nameStart - 1] != '/') --nameStart;
    const qvx_CUtilStr name(text + nameStart, len - nameStart);
    int folder = -1;
    if (name.IsEmpty() || name == "." || name == "..") {
      if (!Openat2(root, text, O_PATH | O_DIRECTORY, &folder, err)) return false;
      place->folder = folder;
      place->name = ".";
      return true;
    }
    const qvx_CUtilStr folderText(text, nameStart);
    if (!Openat2(root, folderText.GetStr(), O_PATH | O_DIRECTORY, &folder, err)) return false;
    FdCloser folderCloser(folder);
    int opened = -1;
    if (followLast) {
      do opened = openat(folder, name.GetStr(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
      while (opened < 0 && errno == EINTR);
      if (opened < 0 && errno != ENOENT) return Failed(err);
    }
    FdCloser closer(opened);
    struct stat info;
    if (opened < 0 || fstat(opened, &info) != 0 || !S_ISLNK(info.st_mode)) {
      place->folder = folderCloser.Release();
      place->name = name;
      return true;
    }
    if (hop >= kMaxLinkHops) {
      *err = ELOOP;
      return false;
    }
    qvx_CUtilStr target;
    if (!ReadLinkText(opened, &target, err)) return false;
    qvx_CUtilStrBuf joined;
    joined.Append(folderText);
    joined.Append(target);
    if (joined.GetLen() > kMaxPathLen) {
      *err = ENAMETOOLONG;
      return false;
    }
    current = joined.ToStr();
  }
}

}  // namespace

bool qvx_CUtilFileBeneath::OpenRead(const qvx_CUtilStr &rel, Handle *handle, int *err) {
  RootHold root;
  int fd = -1;
  if (!root.Take(err) || !OpenFile(static_cast<int>(root.Get()), rel, WantRead, &fd, err)) return false;
  *handle = fd;
  return true;
}

bool qvx_CUtilFileBeneath::IdentAt(const qvx_CUtilStr &rel, qvx_CUtilFileIdent *ident, int *err) {
  *ident = qvx_CUtilFileIdent();
  RootHold root;
  int fd = -1;
  if (!root.Take(err)) return false;
  if (!OpenFile(static_cast<int>(root.Get()), rel, WantPath, &fd, err)) return *err == ENOENT;
  const bool ok = Sys::IdentAt(Place(fd, ""), ident, err);
  close(fd);
  return ok;
}

bool qvx_CUtilFileBeneath::OpenPlace(const qvx_CUtilStr &rel, bool followLast, Place *place, int *err) {
  *place = Place();
  RootHold root;
  if (!root.Take(err)) return false;
  const int rootFd = static_cast<int>(root.Get());
  if (Way() == qvx_EUtilFileBeneathWay::Openat2) {
    if (OpenPlace2(rootFd, rel, followLast, place, err)) return true;
    if (*err != EAGAIN) return false;
  }
  return Walk(rootFd, rel, followLast ? WantPlace : WantPlaceAsIs, nullptr, place, err);
}

qvx_CUtilStr qvx_CUtilFileBeneath::SysPathOf(const Place &place) {
  if (place.folder == qvx_UtilFileNoHandle) return place.name;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", static_cast<int>(place.folder));
  char *buf = static_cast<char *>(qvx_SysNewArrayOrThrow(kMaxPathLen + 1));
  const ssize_t len = readlink(link, buf, kMaxPathLen + 1);
  qvx_CUtilStr path;
  try {
    if (len > 0 && len <= kMaxPathLen && buf[0] == '/')
      path = Sys::JoinPath(qvx_CUtilStr(buf, static_cast<int>(len)), place.name);
  } catch (...) {
    qvx_SysDeleteArrayFunc(buf);
    throw;
  }
  qvx_SysDeleteArrayFunc(buf);
  return path;
}

qvx_CUtilFileLook qvx_UtilFileLookBeneath(const qvx_CUtilStr &rel) {
  qvx_CUtilFileLook look;
  RootHold root;
  int fd = -1;
  int err = 0;
  struct stat info;
  if (root.Take(&err) && OpenFile(static_cast<int>(root.Get()), rel, WantPath, &fd, &err)) {
    const bool known = fstat(fd, &info) == 0;
    if (!known) err = errno;
    close(fd);
    if (known) {
      look.kind = S_ISREG(info.st_mode)   ? qvx_EUtilFileLook::Regular
                  : S_ISDIR(info.st_mode) ? qvx_EUtilFileLook::Folder
                                          : qvx_EUtilFileLook::Other;
      return look;
    }
  }
  look.kind = Sys::IsMissing(err)      ? qvx_EUtilFileLook::Missing
              : Sys::IsLeadingOut(err) ? qvx_EUtilFileLook::LeadsOut
                                       : qvx_EUtilFileLook::Unreachable;
  if (look.kind == qvx_EUtilFileLook::Unreachable) Unreachable(look, err);
  return look;
}

#endif
