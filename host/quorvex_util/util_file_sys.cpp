#include "quorvex_util/util_file_sys.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "quorvex_sys/sys_alloc.h"
#include "quorvex_util/util_file_faults.h"
#include "quorvex_util/util_str_buf.h"

#if defined(_WIN32)
#  ifndef WIN32_LEAN_AND_MEAN
#    define WIN32_LEAN_AND_MEAN
#  endif
#  include <windows.h>
#else
#  include <cerrno>
#  include <dirent.h>
#  include <fcntl.h>
#  include <signal.h>
#  include <sys/file.h>
#  include <sys/stat.h>
#  include <sys/xattr.h>
#  include <unistd.h>
#endif

namespace {

bool IsSeparator(char ch) {
#if defined(_WIN32)
  return ch == '/' || ch == '\\';
#else
  return ch == '/';
#endif
}

}  // namespace

bool qvx_CUtilFileSys::IsAbsolute(const qvx_CUtilStr &path) {
  const char *text = path.GetStr();
  if (IsSeparator(text[0])) return true;
#if defined(_WIN32)
  // "C:\x" and also "C:x", which names a place on drive C rather than below the base.
  const char drive = static_cast<char>(text[0] | 0x20);
  if (drive >= 'a' && drive <= 'z' && text[1] == ':') return true;
#endif
  return false;
}

namespace {

// A block from the host's array allocation, given back when the object goes.
template <class T>
class ArrayBlock {
 public:
  explicit ArrayBlock(std::size_t cnt) : m_data(static_cast<T *>(qvx_SysNewArrayOrThrow(cnt * sizeof(T)))) {}
  ~ArrayBlock() { qvx_SysDeleteArrayFunc(m_data); }
  ArrayBlock(const ArrayBlock &) = delete;
  ArrayBlock &operator=(const ArrayBlock &) = delete;
  T *Get() const { return m_data; }

 private:
  T *m_data;
};

// Host names become part of file names: only bytes that every file system takes stay.
void SanitizeHostName(char *name) {
  for (char *p = name; *p; ++p) {
    const char c = *p;
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '-' || c == '_';
    if (!keep) *p = '_';
  }
}

}  // namespace

qvx_CUtilStr qvx_CUtilFileSys::JoinPath(const qvx_CUtilStr &base, const qvx_CUtilStr &path) {
  if (base.IsEmpty() || IsAbsolute(path)) return path;
  qvx_CUtilStrBuf joined;
  joined.Append(base);
  if (!IsSeparator(base.GetStr()[base.GetLen() - 1])) joined.Append('/');
  joined.Append(path);
  return joined.ToStr();
}

int qvx_CUtilFileSys::NameStart(const qvx_CUtilStr &path) {
  const char *text = path.GetStr();
  int start = 0;
  for (int i = 0; i < path.GetLen(); ++i) {
    if (IsSeparator(text[i])) start = i + 1;
#if defined(_WIN32)
    if (i == 1 && text[1] == ':') start = 2;
#endif
  }
  return start;
}

#if defined(_WIN32)

namespace {

// A UTF-8 path as UTF-16 for the wide calls; Get() is null when path is not valid UTF-8 (the
// reason is then in GetLastError).
class WidePath {
 public:
  explicit WidePath(const qvx_CUtilStr &path) : m_text(nullptr) {
    const int len = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.GetStr(), path.GetLen() + 1, nullptr, 0);
    if (len <= 0) return;
    m_text = static_cast<wchar_t *>(qvx_SysNewArrayOrThrow(static_cast<std::size_t>(len) * sizeof(wchar_t)));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.GetStr(), path.GetLen() + 1, m_text, len);
  }
  ~WidePath() { qvx_SysDeleteArrayFunc(m_text); }
  WidePath(const WidePath &) = delete;
  WidePath &operator=(const WidePath &) = delete;
  const wchar_t *Get() const { return m_text; }

 private:
  wchar_t *m_text;
};

qvx_CUtilStr Utf8Of(const wchar_t *text, int len) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, len, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return qvx_CUtilStr();
  char *out = nullptr;
  qvx_CUtilStr str = qvx_CUtilStr::MakeUninit(size, &out);
  WideCharToMultiByte(CP_UTF8, 0, text, len, out, size, nullptr, nullptr);
  return str;
}

HANDLE AsHandle(qvx_CUtilFileSys::Handle handle) { return reinterpret_cast<HANDLE>(handle); }

bool Failed(int *err) {
  *err = static_cast<int>(GetLastError());
  return false;
}

}  // namespace

const int qvx_CUtilFileSys::LeadsOut = ERROR_NOT_SAME_DEVICE;

qvx_CUtilStr qvx_CUtilFileSys::FinalPath(Handle handle) {
  DWORD cap = MAX_PATH;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const ArrayBlock<wchar_t> path(cap);
    const DWORD len =
        GetFinalPathNameByHandleW(AsHandle(handle), path.Get(), cap, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (len == 0) return qvx_CUtilStr();
    if (len < cap) {
      const wchar_t *text = path.Get();
      int skip = 0;
      if (len >= 8 && std::wcsncmp(text, L"\\\\?\\UNC\\", 8) == 0) {
        // "\\?\UNC\server\share" is "\\server\share".
        path.Get()[6] = L'\\';
        skip = 6;
      } else if (len >= 4 && std::wcsncmp(text, L"\\\\?\\", 4) == 0) {
        skip = 4;
      }
      return Utf8Of(text + skip, static_cast<int>(len) - skip);
    }
    cap = len + 1;
  }
  return qvx_CUtilStr();
}

namespace {

// Equal, but for the case of ASCII letters (a drive letter, names the system folds).
bool SameFolded(const char *a, const char *b, int len) {
  for (int i = 0; i < len; ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

}  // namespace

bool qvx_CUtilFileSys::IsInFolder(Handle handle, Handle folder) {
  const qvx_CUtilStr file = FinalPath(handle);
  const qvx_CUtilStr dir = FinalPath(folder);
  const int nameStart = NameStart(file);
  return !file.IsEmpty() && !dir.IsEmpty() && nameStart == dir.GetLen() + 1 &&
         SameFolded(file.GetStr(), dir.GetStr(), dir.GetLen());
}

bool qvx_CUtilFileSys::IsUnderFolder(Handle handle, Handle folder) {
  const qvx_CUtilStr file = FinalPath(handle);
  const qvx_CUtilStr dir = FinalPath(folder);
  if (file.IsEmpty() || dir.IsEmpty() || file.GetLen() < dir.GetLen() ||
      !SameFolded(file.GetStr(), dir.GetStr(), dir.GetLen()))
    return false;
  // A drive's root ends in its separator; every other folder is followed by one.
  const char next = file.GetStr()[dir.GetLen()];
  return file.GetLen() == dir.GetLen() || IsSeparator(dir.GetStr()[dir.GetLen() - 1]) || IsSeparator(next);
}

bool qvx_CUtilFileSys::OpenRead(const Place &place, Handle *handle, int *err) {
  const WidePath wide(place.name);
  if (!wide.Get()) return Failed(err);
  // Backup semantics let a folder open, so that it is refused as not a regular file rather
  // than with "access denied".
  const HANDLE file = CreateFileW(wide.Get(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN,
                                  nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failed(err);
  if (place.folder != qvx_UtilFileNoHandle && !IsInFolder(reinterpret_cast<Handle>(file), place.folder)) {
    CloseHandle(file);
    *err = LeadsOut;
    return false;
  }
  *handle = reinterpret_cast<Handle>(file);
  return true;
}

namespace {

// 100-nanosecond ticks, as FILETIME counts them.
constexpr std::uint64_t kTicksPerSec = 10000000;

qvx_CUtilFileIdent IdentOf(const BY_HANDLE_FILE_INFORMATION &info) {
  qvx_CUtilFileIdent ident;
  ident.known = true;
  ident.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
  ident.modSec = static_cast<std::int64_t>(ticks / kTicksPerSec);
  ident.modNsec = static_cast<std::int32_t>(ticks % kTicksPerSec * 100);
  ident.device = info.dwVolumeSerialNumber;
  ident.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return ident;
}

// A handle that reads nothing, only what the system knows about the file (or folder) at path;
// null when nothing is there or it cannot be opened, with the reason in GetLastError.
HANDLE OpenForInfo(const wchar_t *path) {
  const HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

}  // namespace

bool qvx_CUtilFileSys::GetRegularSize(Handle handle, bool *isRegular, std::int64_t *size, qvx_CUtilFileIdent *ident,
                                      int *err, unsigned *links) {
  *isRegular = false;
  *size = 0;
  *ident = qvx_CUtilFileIdent();
  if (GetFileType(AsHandle(handle)) != FILE_TYPE_DISK) return true;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(AsHandle(handle), &info)) return Failed(err);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return true;
  LARGE_INTEGER bytes;
  if (!GetFileSizeEx(AsHandle(handle), &bytes)) return Failed(err);
  *isRegular = true;
  *size = bytes.QuadPart;
  *ident = IdentOf(info);
  if (links) *links = info.nNumberOfLinks;
  return true;
}

bool qvx_CUtilFileSys::IdentAt(const Place &place, qvx_CUtilFileIdent *ident, int *err) {
  *ident = qvx_CUtilFileIdent();
  const WidePath wide(place.name);
  if (!wide.Get()) return Failed(err);
  const HANDLE file = OpenForInfo(wide.Get());
  if (!file) {
    if (IsMissing(static_cast<int>(GetLastError()))) return true;
    return Failed(err);
  }
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(file, &info) != 0;
  if (!ok) *err = static_cast<int>(GetLastError());
  CloseHandle(file);
  if (ok) *ident = IdentOf(info);
  return ok;
}

bool qvx_CUtilFileSys::TryLock(Handle handle, bool *taken, int *err) {
  // A byte far past any end of file: a lock there stops other locks, not readers.
  OVERLAPPED where = {};
  where.Offset = 0;
  where.OffsetHigh = 0x7FFFFFFF;
  if (LockFileEx(AsHandle(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) {
    *taken = true;
    return true;
  }
  const DWORD code = GetLastError();
  if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) {
    *taken = false;
    return true;
  }
  *err = static_cast<int>(code);
  return false;
}

bool qvx_CUtilFileSys::Read(Handle handle, char *buf, int size, int *got, int *err) {
  DWORD cnt = 0;
  if (!ReadFile(AsHandle(handle), buf, static_cast<DWORD>(size), &cnt, nullptr)) return Failed(err);
  *got = static_cast<int>(cnt);
  return true;
}

bool qvx_CUtilFileSys::Close(Handle handle, int *err) {
  if (!CloseHandle(AsHandle(handle))) return Failed(err);
  return true;
}

bool qvx_CUtilFileSys::Duplicate(Handle handle, Handle *copy, int *err) {
  HANDLE made = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), AsHandle(handle), GetCurrentProcess(), &made, 0, FALSE,
                       DUPLICATE_SAME_ACCESS))
    return Failed(err);
  *copy = reinterpret_cast<Handle>(made);
  return true;
}

bool qvx_CUtilFileSys::IsMissing(int err) { return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND; }

bool qvx_CUtilFileSys::IsExisting(int err) { return err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS; }

bool qvx_CUtilFileSys::IsDenied(int err) { return err == ERROR_ACCESS_DENIED; }

bool qvx_CUtilFileSys::IsRefusedName(int err) {
  return err == ERROR_FILENAME_EXCED_RANGE || err == ERROR_INVALID_NAME || err == ERROR_BAD_PATHNAME;
}

bool qvx_CUtilFileSys::ResolveLinks(const qvx_CUtilStr &path, qvx_CUtilStr *resolved, int *err) {
  *resolved = path;
  const WidePath wide(path);
  if (!wide.Get()) return Failed(err);
  const DWORD attrs = GetFileAttributesW(wide.Get());
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
  const HANDLE file = CreateFileW(wide.Get(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // A link to nothing: the file is made under the link's own name.
  if (file == INVALID_HANDLE_VALUE) return true;
  const DWORD len = GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  bool ok = false;
  if (len > 0) {
    const ArrayBlock<wchar_t> target(len + 1);
    const DWORD written = GetFinalPathNameByHandleW(file, target.Get(), len + 1, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (written > 0 && written <= len) {
      *resolved = Utf8Of(target.Get(), static_cast<int>(written));
      ok = true;
    }
  }
  if (!ok) *err = static_cast<int>(GetLastError());
  CloseHandle(file);
  return ok;
}

bool qvx_CUtilFileSys::OpenFolderOf(const qvx_CUtilStr &path, Place *place, int *) {
  *place = Place(path);
  return true;
}

bool qvx_CUtilFileSys::Inspect(const Place &place, Target *target, int *err) {
  *target = Target();
  const WidePath wide(place.name);
  if (!wide.Get()) return Failed(err);
  const DWORD attrs = GetFileAttributesW(wide.Get());
  if (attrs == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    if (IsMissing(static_cast<int>(code))) return true;
    *err = static_cast<int>(code);
    return false;
  }
  target->kind = (attrs & FILE_ATTRIBUTE_DIRECTORY) ? KindOther : KindRegular;
  target->mode = attrs;
  if (target->kind != KindRegular) return true;
  target->readOnly = (attrs & FILE_ATTRIBUTE_READONLY) != 0;
  // A device name (NUL, CON) answers attributes too, but is no file on a disk.
  const HANDLE file = OpenForInfo(wide.Get());
  if (!file) return Failed(err);
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(file, &info) != 0;
  const bool onDisk = GetFileType(file) == FILE_TYPE_DISK;
  if (!ok) *err = static_cast<int>(GetLastError());
  CloseHandle(file);
  if (!ok) return false;
  if (!onDisk) {
    target->kind = KindOther;
    return true;
  }
  target->links = info.nNumberOfLinks;
  target->ident = IdentOf(info);
  return true;
}

bool qvx_CUtilFileSys::CreateExclusive(const Place &place, const Target &like, int, Handle *handle, int *err) {
  const WidePath wide(place.name);
  if (!wide.Get()) return Failed(err);
  // The attributes that describe the old file rather than its state.
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  DWORD attrs = like.kind == KindRegular ? (like.mode & kept) : 0;
  if (attrs == 0) attrs = FILE_ATTRIBUTE_NORMAL;
  // Others may delete it while it is open: a program's console handler removes the temporary
  // files of saves in flight when the process is told to end.
  // DELETE: a file made outside its folder (a folder on the way swapped for a junction) is
  // removed through this handle, wherever it lies.
  const HANDLE file =
      CreateFileW(wide.Get(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr, CREATE_NEW, attrs, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failed(err);
  if (place.folder != qvx_UtilFileNoHandle && !IsInFolder(reinterpret_cast<Handle>(file), place.folder)) {
    FILE_DISPOSITION_INFO dispose = {};
    dispose.DeleteFile = TRUE;
    SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose);
    CloseHandle(file);
    *err = LeadsOut;
    return false;
  }
  *handle = reinterpret_cast<Handle>(file);
  return true;
}

bool qvx_CUtilFileSys::KeepOwner(Handle, const Target &, int *) { return true; }

bool qvx_CUtilFileSys::CopyXattrs(const Place &, Handle, qvx_CUtilStr *, int *) { return true; }

bool qvx_CUtilFileSys::Write(Handle handle, const char *data, int size, int *err) {
  while (size > 0) {
    DWORD cnt = 0;
    if (!WriteFile(AsHandle(handle), data, static_cast<DWORD>(size), &cnt, nullptr)) return Failed(err);
    if (cnt == 0) {
      *err = ERROR_WRITE_FAULT;
      return false;
    }
    data += cnt;
    size -= static_cast<int>(cnt);
  }
  return true;
}

bool qvx_CUtilFileSys::Sync(Handle handle, int *err) {
  if (!FlushFileBuffers(AsHandle(handle))) return Failed(err);
  return true;
}

bool qvx_CUtilFileSys::SyncFolder(const Place &, int *) { return true; }

bool qvx_CUtilFileSys::ReplaceNeedsClosedTarget() { return true; }

bool qvx_CUtilFileSys::Rename(const Place &from, const Place &to, bool replace, const Target &like, int *err) {
  const WidePath wideFrom(from.name);
  const WidePath wideTo(to.name);
  if (!wideFrom.Get() || !wideTo.Get()) return Failed(err);
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  // The system refuses to replace a read-only file: the attribute comes off the old file for the
  // move (and back on when the move fails), and goes on the new one.
  const bool readOnly = like.kind == KindRegular && (like.mode & FILE_ATTRIBUTE_READONLY);
  if (readOnly) {
    const DWORD fromAttrs = GetFileAttributesW(wideFrom.Get());
    if (fromAttrs == INVALID_FILE_ATTRIBUTES || !SetFileAttributesW(wideFrom.Get(), fromAttrs | FILE_ATTRIBUTE_READONLY) ||
        !SetFileAttributesW(wideTo.Get(), like.mode & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)))
      return Failed(err);
  }
  if (!MoveFileExW(wideFrom.Get(), wideTo.Get(), flags)) {
    Failed(err);
    if (readOnly) SetFileAttributesW(wideTo.Get(), like.mode);
    return false;
  }
  return true;
}

bool qvx_CUtilFileSys::Remove(const Place &place, int *err) {
  const WidePath wide(place.name);
  if (!wide.Get()) return Failed(err);
  if (DeleteFileW(wide.Get())) return true;
  // A temporary file made read-only for a move that then failed.
  const DWORD code = GetLastError();
  const DWORD attrs = GetFileAttributesW(wide.Get());
  if (code == ERROR_ACCESS_DENIED && attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY) &&
      SetFileAttributesW(wide.Get(), attrs & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)) && DeleteFileW(wide.Get()))
    return true;
  *err = static_cast<int>(code);
  return false;
}

bool qvx_CUtilFileSys::ListFolder(const Place &folder, void (*visit)(const char *name, void *context),
                                  void *context) {
  qvx_CUtilStrBuf pattern;
  pattern.Append(folder.name.IsEmpty() ? qvx_CUtilStr(".") : folder.name);
  pattern.Append("\\*");
  const WidePath wide(pattern.ToStr());
  if (!wide.Get()) return false;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(wide.Get(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  struct Closer {
    HANDLE search;
    ~Closer() { FindClose(search); }
  } closer{search};
  do {
    const qvx_CUtilStr name = Utf8Of(found.cFileName, static_cast<int>(wcslen(found.cFileName)));
    const char *text = name.GetStr();
    if (std::strcmp(text, ".") != 0 && std::strcmp(text, "..") != 0) visit(text, context);
  } while (FindNextFileW(search, &found));
  return true;
}

qvx_CUtilStr qvx_CUtilFileSys::ErrText(int err) {
  wchar_t *text = nullptr;
  const DWORD len = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(err), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
  if (len == 0 || !text) {
    qvx_CUtilStrBuf code;
    code.Append("system error ");
    code.AppendInt(static_cast<long long>(static_cast<unsigned>(err)));
    return code.ToStr();
  }
  // The system's texts end in a full stop and a line break; the report adds its own.
  int end = static_cast<int>(len);
  while (end > 0 && (text[end - 1] == L'\r' || text[end - 1] == L'\n' || text[end - 1] == L' ' || text[end - 1] == L'.'))
    --end;
  qvx_CUtilStr reason;
  try {
    reason = Utf8Of(text, end);
  } catch (...) {
    LocalFree(text);
    throw;
  }
  LocalFree(text);
  return reason;
}

unsigned long qvx_CUtilFileSys::ProcessId() { return GetCurrentProcessId(); }

bool qvx_CUtilFileSys::IsProcessGone(unsigned long pid) {
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
  const bool exited = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return exited;
}

void qvx_CUtilFileSys::HostName(char *buf, int cap) {
  DWORD size = static_cast<DWORD>(cap);
  if (!GetComputerNameA(buf, &size) || size == 0) {
    std::snprintf(buf, static_cast<std::size_t>(cap), "host");
    return;
  }
  SanitizeHostName(buf);
}

#else  // Linux

namespace {

bool Failed(int *err) {
  *err = errno;
  return false;
}

// Links followed before giving up, as the system itself does.
constexpr int kMaxLinkHops = 40;

// The folder that place's name is looked up in, and the flags that keep a name in an opened
// folder from being followed.
int DirOf(const qvx_CUtilFileSys::Place &place) {
  return place.folder == qvx_UtilFileNoHandle ? AT_FDCWD : static_cast<int>(place.folder);
}
int OpenNoFollow(const qvx_CUtilFileSys::Place &place) { return place.folder == qvx_UtilFileNoHandle ? 0 : O_NOFOLLOW; }
int AtNoFollow(const qvx_CUtilFileSys::Place &place) {
  if (place.folder == qvx_UtilFileNoHandle) return 0;
  return AT_SYMLINK_NOFOLLOW | (place.name.IsEmpty() ? AT_EMPTY_PATH : 0);
}

}  // namespace

const int qvx_CUtilFileSys::LeadsOut = EXDEV;

bool qvx_CUtilFileSys::OpenRead(const Place &place, Handle *handle, int *err) {
  // Non-blocking, so that a pipe without a writer is refused rather than waited on; regular
  // files ignore the flag.
  int fd;
  do fd = openat(DirOf(place), place.name.GetStr(),
                 O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | OpenNoFollow(place));
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return Failed(err);
  *handle = fd;
  return true;
}

namespace {

qvx_CUtilFileIdent IdentOf(const struct stat &info) {
  qvx_CUtilFileIdent ident;
  ident.known = true;
  ident.size = static_cast<std::int64_t>(info.st_size);
  ident.modSec = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  ident.modNsec = static_cast<std::int32_t>(info.st_mtim.tv_nsec);
  ident.device = static_cast<std::uint64_t>(info.st_dev);
  ident.file = static_cast<std::uint64_t>(info.st_ino);
  return ident;
}

}  // namespace

bool qvx_CUtilFileSys::GetRegularSize(Handle handle, bool *isRegular, std::int64_t *size, qvx_CUtilFileIdent *ident,
                                      int *err, unsigned *links) {
  struct stat info;
  if (fstat(static_cast<int>(handle), &info) != 0) return Failed(err);
  *isRegular = S_ISREG(info.st_mode);
  *size = *isRegular ? static_cast<std::int64_t>(info.st_size) : 0;
  *ident = *isRegular ? IdentOf(info) : qvx_CUtilFileIdent();
  if (links) *links = static_cast<unsigned>(info.st_nlink);
  return true;
}

bool qvx_CUtilFileSys::IdentAt(const Place &place, qvx_CUtilFileIdent *ident, int *err) {
  *ident = qvx_CUtilFileIdent();
  struct stat info;
  if (fstatat(DirOf(place), place.name.GetStr(), &info, AtNoFollow(place)) != 0) {
    if (errno == ENOENT) return true;
    return Failed(err);
  }
  *ident = IdentOf(info);
  return true;
}

bool qvx_CUtilFileSys::TryLock(Handle handle, bool *taken, int *err) {
  int rc;
  do rc = flock(static_cast<int>(handle), LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  *taken = rc == 0;
  if (rc == 0) return true;
  if (errno == EWOULDBLOCK) return true;
  // A file system without locks: there is nothing to hold, and the identity check remains.
  if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) {
    *taken = true;
    return true;
  }
  return Failed(err);
}

bool qvx_CUtilFileSys::Read(Handle handle, char *buf, int size, int *got, int *err) {
  ssize_t cnt;
  do cnt = read(static_cast<int>(handle), buf, static_cast<std::size_t>(size));
  while (cnt < 0 && errno == EINTR);
  if (cnt < 0) return Failed(err);
  *got = static_cast<int>(cnt);
  return true;
}

bool qvx_CUtilFileSys::Close(Handle handle, int *err) {
  // The descriptor is gone even when close reports an error; it is never closed twice.
  if (close(static_cast<int>(handle)) != 0 && errno != EINTR) return Failed(err);
  return true;
}

bool qvx_CUtilFileSys::Duplicate(Handle handle, Handle *copy, int *err) {
  const int fd = fcntl(static_cast<int>(handle), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return Failed(err);
  *copy = fd;
  return true;
}

bool qvx_CUtilFileSys::IsMissing(int err) { return err == ENOENT || err == ENOTDIR; }

bool qvx_CUtilFileSys::IsExisting(int err) { return err == EEXIST; }

bool qvx_CUtilFileSys::IsDenied(int err) { return err == EACCES || err == EPERM; }

bool qvx_CUtilFileSys::IsRefusedName(int err) { return err == ENAMETOOLONG || err == EILSEQ; }

bool qvx_CUtilFileSys::ResolveLinks(const qvx_CUtilStr &path, qvx_CUtilStr *resolved, int *err) {
  qvx_CUtilStr current = path;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat info;
    if (lstat(current.GetStr(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      // Not a link, or nothing there (or nothing reachable): the file goes here, and creating
      // it reports whatever stands in the way.
      *resolved = current;
      return true;
    }
    // The link's text; st_size is its length on most file systems, but not on all.
    std::size_t cap = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 256;
    for (;;) {
      const ArrayBlock<char> text(cap);
      const ssize_t len = readlink(current.GetStr(), text.Get(), cap);
      if (len < 0) return Failed(err);
      if (static_cast<std::size_t>(len) < cap) {
        const qvx_CUtilStr target(text.Get(), static_cast<int>(len));
        if (target.GetStr()[0] == '/') {
          current = target;
        } else {
          qvx_CUtilStrBuf joined;
          joined.Append(current.GetStr(), NameStart(current));
          joined.Append(target);
          current = joined.ToStr();
        }
        break;
      }
      if (cap > 0x7fffffff / 2) {
        *err = ENAMETOOLONG;
        return false;
      }
      cap *= 2;
    }
  }
  *err = ELOOP;
  return false;
}

namespace {

// The folder that path's last step lies in, as a path: "." for a path of one step.
qvx_CUtilStr FolderOf(const qvx_CUtilStr &path) {
  const int nameStart = qvx_CUtilFileSys::NameStart(path);
  return nameStart == 0 ? qvx_CUtilStr(".") : qvx_CUtilStr(path.GetStr(), nameStart);
}

}  // namespace

bool qvx_CUtilFileSys::OpenFolderOf(const qvx_CUtilStr &path, Place *place, int *err) {
  const int nameStart = NameStart(path);
  int fd;
  do fd = open(FolderOf(path).GetStr(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return Failed(err);
  *place = Place(fd, qvx_CUtilStr(path.GetStr() + nameStart, path.GetLen() - nameStart));
  return true;
}

bool qvx_CUtilFileSys::Inspect(const Place &place, Target *target, int *err) {
  *target = Target();
  struct stat info;
  if (fstatat(DirOf(place), place.name.GetStr(), &info, AtNoFollow(place)) != 0) {
    if (errno == ENOENT) return true;
    return Failed(err);
  }
  target->kind = S_ISREG(info.st_mode) ? KindRegular : KindOther;
  target->mode = static_cast<unsigned>(info.st_mode & 07777);
  if (target->kind != KindRegular) return true;
  target->owner = static_cast<unsigned>(info.st_uid);
  target->group = static_cast<unsigned>(info.st_gid);
  target->links = static_cast<unsigned>(info.st_nlink);
  target->ident = IdentOf(info);
  // Root may write anything, but a mode without any write bit still says "leave this alone",
  // as editors take it too.
  if (geteuid() == 0)
    target->readOnly = (info.st_mode & 0222) == 0;
  else
    target->readOnly =
        faccessat(DirOf(place), place.name.GetStr(), W_OK, AT_EACCESS | AtNoFollow(place)) != 0 && errno == EACCES;
  return true;
}

bool qvx_CUtilFileSys::CreateExclusive(const Place &place, const Target &like, int permissions, Handle *handle,
                                       int *err) {
  const mode_t mode = static_cast<mode_t>(like.kind == KindRegular ? like.mode
                                          : permissions >= 0      ? static_cast<unsigned>(permissions) & 07777
                                                                  : 0666);
  int fd;
  do fd = openat(DirOf(place), place.name.GetStr(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW,
                 mode);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return Failed(err);
  // The umask applies to a new file, not to a replacement: it keeps the old file's bits. File
  // systems without permissions refuse this, and have nothing to keep.
  if (like.kind == KindRegular) (void)fchmod(fd, mode);
  *handle = fd;
  return true;
}

bool qvx_CUtilFileSys::KeepOwner(Handle handle, const Target &like, int *err) {
  const int fd = static_cast<int>(handle);
  struct stat info;
  if (fstat(fd, &info) != 0) return Failed(err);
  if (info.st_uid == static_cast<uid_t>(like.owner) && info.st_gid == static_cast<gid_t>(like.group)) return true;
  if (fchown(fd, static_cast<uid_t>(like.owner), static_cast<gid_t>(like.group)) != 0) return Failed(err);
  // A change of owner clears the set-user and set-group bits.
  if (fchmod(fd, static_cast<mode_t>(like.mode)) != 0) return Failed(err);
  return true;
}

namespace {

// The file whose attributes are read: a path, or a descriptor of it.
struct XattrSource {
  const char *path;
  int fd;
  ssize_t List(char *names, std::size_t size) const {
    return fd >= 0 ? flistxattr(fd, names, size) : listxattr(path, names, size);
  }
  ssize_t Get(const char *name, void *value, std::size_t size) const {
    return fd >= 0 ? fgetxattr(fd, name, value, size) : getxattr(path, name, value, size);
  }
};

bool CopyXattrsFrom(const XattrSource &from, int fd, qvx_CUtilStr *name, int *err) {
  ssize_t listLen = from.List(nullptr, 0);
  if (listLen < 0) {
    if (errno == ENOTSUP) return true;
    return Failed(err);
  }
  if (listLen == 0) return true;
  // The list may grow between the two calls: room for more, and again when that is not enough.
  for (int attempt = 0;; ++attempt) {
    const ArrayBlock<char> names(static_cast<std::size_t>(listLen) + 256);
    const ssize_t got = from.List(names.Get(), static_cast<std::size_t>(listLen) + 256);
    if (got < 0) {
      if (errno == ERANGE && attempt < 3) {
        listLen = from.List(nullptr, 0);
        if (listLen >= 0) continue;
      }
      return Failed(err);
    }
    for (const char *at = names.Get(); at < names.Get() + got; at += std::strlen(at) + 1) {
      *name = qvx_CUtilStr(at);
      const ssize_t valueLen = from.Get(at, nullptr, 0);
      if (valueLen < 0) {
        // Gone since the list was made: nothing to keep.
        if (errno == ENODATA) continue;
        return Failed(err);
      }
      const ArrayBlock<char> value(static_cast<std::size_t>(valueLen) + 1);
      const ssize_t valueGot = from.Get(at, value.Get(), static_cast<std::size_t>(valueLen));
      if (valueGot < 0) return Failed(err);
      if (qvx_UtilFileFaultHits(qvx_UtilFileFaultXattr)) {
        *err = EPERM;
        return false;
      }
      if (fsetxattr(fd, at, value.Get(), static_cast<std::size_t>(valueGot), 0) != 0) return Failed(err);
    }
    return true;
  }
}

}  // namespace

bool qvx_CUtilFileSys::CopyXattrs(const Place &from, Handle handle, qvx_CUtilStr *name, int *err) {
  const int fd = static_cast<int>(handle);
  if (from.folder == qvx_UtilFileNoHandle) return CopyXattrsFrom(XattrSource{from.name.GetStr(), -1}, fd, name, err);
  // A name in an opened folder has no path to hand the attribute calls: they read the file
  // through a descriptor, or, for a file that the user may not read, through the system's
  // name of a descriptor that only locates it.
  int source;
  do source = openat(DirOf(from), from.name.GetStr(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
  while (source < 0 && errno == EINTR);
  bool located = false;
  if (source < 0 && errno == EACCES) {
    source = openat(DirOf(from), from.name.GetStr(), O_PATH | O_CLOEXEC | O_NOFOLLOW);
    located = true;
  }
  if (source < 0) return Failed(err);
  char procPath[64];
  std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", source);
  const bool ok = CopyXattrsFrom(located ? XattrSource{procPath, -1} : XattrSource{nullptr, source}, fd, name, err);
  close(source);
  return ok;
}

bool qvx_CUtilFileSys::Write(Handle handle, const char *data, int size, int *err) {
  while (size > 0) {
    const ssize_t cnt = write(static_cast<int>(handle), data, static_cast<std::size_t>(size));
    if (cnt < 0) {
      if (errno == EINTR) continue;
      return Failed(err);
    }
    if (cnt == 0) {
      *err = EIO;
      return false;
    }
    data += cnt;
    size -= static_cast<int>(cnt);
  }
  return true;
}

bool qvx_CUtilFileSys::Sync(Handle handle, int *err) {
  int rc;
  do rc = fsync(static_cast<int>(handle));
  while (rc != 0 && errno == EINTR);
  if (rc != 0) return Failed(err);
  return true;
}

bool qvx_CUtilFileSys::SyncFolder(const Place &place, int *err) {
  // The folder as a descriptor that fsync takes: a folder opened beneath the root, or by a
  // folder's path, is only located (O_PATH).
  int fd;
  if (place.folder != qvx_UtilFileNoHandle) {
    do fd = openat(static_cast<int>(place.folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
  } else {
    do fd = open(FolderOf(place.name).GetStr(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
  }
  if (fd < 0) return Failed(err);
  int rc;
  do rc = fsync(fd);
  while (rc != 0 && errno == EINTR);
  const int syncErr = errno;
  close(fd);
  // Some file systems sync no folder (they answer that they cannot): nothing is left to do there.
  if (rc == 0 || syncErr == EINVAL || syncErr == EOPNOTSUPP) return true;
  *err = syncErr;
  return false;
}

bool qvx_CUtilFileSys::ReplaceNeedsClosedTarget() { return false; }

bool qvx_CUtilFileSys::Rename(const Place &from, const Place &to, bool replace, const Target &, int *err) {
  const char *fromName = from.name.GetStr();
  const char *toName = to.name.GetStr();
  if (replace) {
    if (renameat(DirOf(from), fromName, DirOf(to), toName) != 0) return Failed(err);
    return true;
  }
  if (renameat2(DirOf(from), fromName, DirOf(to), toName, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return Failed(err);
  // A file system without the no-replace move: a hard link fails on an existing name in the
  // same way, and leaves the temporary name to remove.
  if (linkat(DirOf(from), fromName, DirOf(to), toName, 0) != 0) return Failed(err);
  (void)unlinkat(DirOf(from), fromName, 0);
  return true;
}

bool qvx_CUtilFileSys::Remove(const Place &place, int *err) {
  if (unlinkat(DirOf(place), place.name.GetStr(), 0) != 0) return Failed(err);
  return true;
}

bool qvx_CUtilFileSys::ListFolder(const Place &folder, void (*visit)(const char *name, void *context),
                                  void *context) {
  const char *name = folder.name.IsEmpty() ? "." : folder.name.GetStr();
  const int fd = openat(DirOf(folder), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | OpenNoFollow(folder));
  if (fd < 0) return false;
  DIR *dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return false;
  }
  struct Closer {
    DIR *dir;
    ~Closer() { closedir(dir); }
  } closer{dir};
  while (const struct dirent *entry = readdir(dir)) {
    const char *name = entry->d_name;
    if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) visit(name, context);
  }
  return true;
}

qvx_CUtilStr qvx_CUtilFileSys::ErrText(int err) {
  char buf[256];
  // The GNU form answers a pointer that may or may not be buf.
  return qvx_CUtilStr(strerror_r(err, buf, sizeof buf));
}

unsigned long qvx_CUtilFileSys::ProcessId() { return static_cast<unsigned long>(getpid()); }

bool qvx_CUtilFileSys::IsProcessGone(unsigned long pid) {
  if (pid == 0 || pid > 0x7fffffffUL) return false;
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

void qvx_CUtilFileSys::HostName(char *buf, int cap) {
  if (gethostname(buf, static_cast<std::size_t>(cap)) != 0 || buf[0] == '\0') {
    std::snprintf(buf, static_cast<std::size_t>(cap), "host");
    return;
  }
  buf[cap - 1] = '\0';
  SanitizeHostName(buf);
}

#endif
