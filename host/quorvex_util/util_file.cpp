#include "quorvex_util/util_file.h"

#include <atomic>
#include <cstring>

#include "quorvex_sys/sys_alloc.h"
#include "quorvex_util/util_file_faults.h"
#include "quorvex_util/util_file_sys.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_str_buf.h"

namespace {

typedef qvx_CUtilFileSys Sys;

// A destination keeps small writes until it holds this much.
constexpr int kBufCap = 64 * 1024;
// Bytes of the target's name kept in its temporary file's name, which keeps the temporary
// name within the system's limit for one name.
constexpr int kTmpNameKeep = 200;
// Temporary names tried before giving up, when others exist already.
constexpr int kTmpNameTries = 100;

// Numbers the temporary names of this process.
std::atomic<unsigned> s_tmpSerial{0};

// Reports about the file at location; a note located by info says where it was asked for.
void ReportFile(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, int severity, const qvx_CUtilStr &location,
                const char *ident, const char *text, const qvx_CUtilStr &arg1, const qvx_CUtilStr &arg2) {
  qvx_CUtilMsg msg(ident, text);
  msg.AddInfo(location);
  msg.AddInfo(arg1);
  msg.AddInfo(arg2);
  qvx_CUtilMsgHandler::ReportTo(handler, severity, msg);
  if (info.IsEmpty()) return;
  qvx_CUtilMsg note("util/stream/util_file.requested_here", "\"[1]\" was asked for here.");
  note.AddInfo(info);
  note.AddInfo(location);
  qvx_CUtilMsgHandler::ReportTo(handler, qvx_UtilMsgSevNote, note);
}

void FailFile(qvx_CUtilStream *stream, const qvx_CUtilStr &info, const char *ident, const char *text,
              const qvx_CUtilStr &reason) {
  stream->SetFailed();
  ReportFile(stream->GetMsgHandler(), info, qvx_UtilMsgSevError, stream->GetName(), ident, text, stream->GetName(),
             reason);
}

qvx_CUtilStr FaultReason() { return qvx_CUtilStr(QVX_UTIL_FILE_FAULT_REASON); }

const char *const kBadPathIdent = "util/stream/util_file.bad_path";
const char *const kBadPathText = "The file path \"[1]\" is empty or holds a zero byte.";
const char *const kNotRegularIdent = "util/stream/util_file.not_regular";
const char *const kNotRegularText = "\"[1]\" is not a regular file.";

// Whether path can name a file: not empty, and no zero byte cuts it short.
bool IsUsablePath(const qvx_CUtilStr &path) {
  return !path.IsEmpty() && std::strlen(path.GetStr()) == static_cast<std::size_t>(path.GetLen());
}

class HandleCloser {
 public:
  explicit HandleCloser(Sys::Handle handle) : m_handle(handle) {}
  ~HandleCloser() {
    int err = 0;
    Sys::Close(m_handle, &err);
  }
  HandleCloser(const HandleCloser &) = delete;
  HandleCloser &operator=(const HandleCloser &) = delete;

 private:
  Sys::Handle m_handle;
};

// "<folder>.<name>.<process>-<serial>.tmp": beside the target, so that the rename stays on one
// file system, and hidden on Linux.
qvx_CUtilStr MakeTmpPath(const qvx_CUtilStr &target) {
  const char *text = target.GetStr();
  const int nameStart = Sys::NameStart(target);
  int keep = target.GetLen() - nameStart;
  if (keep > kTmpNameKeep) {
    keep = kTmpNameKeep;
    // Never cut a UTF-8 character in two.
    while (keep > 0 && (static_cast<unsigned char>(text[nameStart + keep]) & 0xC0) == 0x80) --keep;
  }
  qvx_CUtilStrBuf path;
  path.Append(text, nameStart);
  path.Append('.');
  path.Append(text + nameStart, keep);
  path.Append('.');
  path.AppendInt(static_cast<long long>(Sys::ProcessId()));
  path.Append('-');
  path.AppendInt(static_cast<long long>(s_tmpSerial.fetch_add(1)));
  path.Append(".tmp");
  return path.ToStr();
}

}  // namespace

// qvx_CUtilCachedFile

qvx_CUtilCachedFile::qvx_CUtilCachedFile(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info,
                                         const qvx_CUtilStr &baseFolder, const qvx_CUtilStr &path, int openFlags,
                                         std::int64_t maxSize)
    : qvx_CUtilStream(handler, qvx_CUtilFileSys::JoinPath(baseFolder, path)),
      m_data(nullptr),
      m_size(0),
      m_readPos(0),
      m_closed(false) {
  const std::int64_t limit = maxSize < 0 || maxSize > qvx_UtilFileMaxSize ? qvx_UtilFileMaxSize : maxSize;
  try {
    Load(info, openFlags, limit);
  } catch (...) {
    FreeData();
    throw;
  }
}

qvx_CUtilCachedFile::~qvx_CUtilCachedFile() { FreeData(); }

void qvx_CUtilCachedFile::Load(const qvx_CUtilStr &info, int openFlags, std::int64_t limit) {
  const qvx_CUtilStr &path = GetName();
  if (!IsUsablePath(path)) return FailFile(this, info, kBadPathIdent, kBadPathText, qvx_CUtilStr());
  const char *const cannotOpenIdent = "util/stream/util_file.cannot_open";
  const char *const cannotOpenText = "Cannot open \"[1]\": [2].";
  const char *const cannotReadIdent = "util/stream/util_file.cannot_read";
  const char *const cannotReadText = "Cannot read \"[1]\": [2].";

  if (qvx_UtilFileFaultHits(qvx_UtilFileFaultOpen))
    return FailFile(this, info, cannotOpenIdent, cannotOpenText, FaultReason());
  Sys::Handle handle = qvx_UtilFileNoHandle;
  int err = 0;
  if (!Sys::OpenRead(path, &handle, &err)) {
    if (Sys::IsMissing(err) && !(openFlags & qvx_UtilFileMustExist)) {
      SetFailed();
      return;
    }
    return FailFile(this, info, cannotOpenIdent, cannotOpenText, Sys::ErrText(err));
  }
  const HandleCloser closer(handle);

  bool isRegular = false;
  std::int64_t size = 0;
  if (!Sys::GetRegularSize(handle, &isRegular, &size, &err))
    return FailFile(this, info, cannotReadIdent, cannotReadText, Sys::ErrText(err));
  if (!isRegular) return FailFile(this, info, kNotRegularIdent, kNotRegularText, qvx_CUtilStr());
  qvx_CUtilStrBuf limitText;
  limitText.AppendInt(limit);
  const char *const tooLargeIdent = "util/stream/util_file.too_large";
  const char *const tooLargeText = "\"[1]\" is larger than the limit of [2] bytes.";
  if (size > limit) return FailFile(this, info, tooLargeIdent, tooLargeText, limitText.ToStr());
  if (qvx_UtilFileFaultHits(qvx_UtilFileFaultRead))
    return FailFile(this, info, cannotReadIdent, cannotReadText, FaultReason());

  // Room for the whole file and one byte more: a byte read there means that the file grew
  // meanwhile, and reading goes on only up to one byte past the limit. The limit is at most
  // qvx_UtilFileMaxSize, so every size here fits an int.
  int cap = static_cast<int>(size) + 1;
  m_data = static_cast<char *>(qvx_SysNewArrayOrThrow(static_cast<std::size_t>(cap)));
  int total = 0;
  for (;;) {
    if (total == cap) {
      if (cap > limit) break;
      const std::int64_t grown = 2LL * cap < limit + 1 ? 2LL * cap : limit + 1;
      char *data = static_cast<char *>(qvx_SysNewArrayOrThrow(static_cast<std::size_t>(grown)));
      std::memcpy(data, m_data, static_cast<std::size_t>(total));
      qvx_SysDeleteArrayFunc(m_data);
      m_data = data;
      cap = static_cast<int>(grown);
    }
    int got = 0;
    if (!Sys::Read(handle, m_data + total, cap - total, &got, &err)) {
      FreeData();
      return FailFile(this, info, cannotReadIdent, cannotReadText, Sys::ErrText(err));
    }
    if (got == 0) break;
    total += got;
  }
  if (total > limit) {
    FreeData();
    return FailFile(this, info, tooLargeIdent, tooLargeText, limitText.ToStr());
  }
  m_size = total;
}

void qvx_CUtilCachedFile::FreeData() noexcept {
  qvx_SysDeleteArrayFunc(m_data);
  m_data = nullptr;
  m_size = 0;
  m_readPos = 0;
}

int qvx_CUtilCachedFile::Read(void *buf, int size) {
  if (IsFailed() || m_closed || size <= 0) return 0;
  const int left = m_size - m_readPos;
  const int cnt = size < left ? size : left;
  if (cnt > 0) std::memcpy(buf, m_data + m_readPos, static_cast<std::size_t>(cnt));
  m_readPos += cnt;
  return cnt;
}

bool qvx_CUtilCachedFile::Close() {
  if (!m_closed) {
    m_closed = true;
    FreeData();
  }
  return !IsFailed();
}

const char *qvx_CUtilCachedFile::GetMemContent(int *size) {
  if (IsFailed() || m_closed) {
    if (size) *size = 0;
    return nullptr;
  }
  if (size) *size = m_size;
  return m_data;
}

// qvx_CUtilDestFile

qvx_CUtilDestFile::qvx_CUtilDestFile(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info,
                                     const qvx_CUtilStr &baseFolder, const qvx_CUtilStr &path, bool replaceExisting,
                                     int permissions)
    : qvx_CUtilStream(handler, qvx_CUtilFileSys::JoinPath(baseFolder, path)),
      m_info(info),
      m_handle(qvx_UtilFileNoHandle),
      m_buf(nullptr),
      m_bufLen(0),
      m_replaceExisting(replaceExisting),
      m_closed(false) {
  try {
    Open(permissions);
  } catch (...) {
    Discard(false);
    throw;
  }
}

qvx_CUtilDestFile::~qvx_CUtilDestFile() {
  try {
    Discard(false);
  } catch (...) {
    // Only a path conversion on Windows can throw here; the temporary file then stays.
  }
  qvx_SysDeleteArrayFunc(m_buf);
}

void qvx_CUtilDestFile::Open(int permissions) {
  const qvx_CUtilStr &path = GetName();
  if (!IsUsablePath(path)) {
    Fail(kBadPathIdent, kBadPathText, qvx_CUtilStr());
    return;
  }
  const char *const cannotCreateIdent = "util/stream/util_file.cannot_create";
  const char *const cannotCreateText = "Cannot create a temporary file beside \"[1]\": [2].";
  int err = 0;
  Sys::Target old;
  if (!Sys::ResolveLinks(path, &m_target, &err) || !Sys::Inspect(m_target, &old, &err)) {
    Fail(cannotCreateIdent, cannotCreateText, Sys::ErrText(err));
    return;
  }
  if (old.kind == Sys::KindOther) {
    Fail(kNotRegularIdent, kNotRegularText, qvx_CUtilStr());
    return;
  }
  if (old.kind == Sys::KindRegular && !m_replaceExisting) {
    Fail("util/stream/util_file.exists", "\"[1]\" exists already and may not be replaced.", qvx_CUtilStr());
    return;
  }
  if (qvx_UtilFileFaultHits(qvx_UtilFileFaultOpen)) {
    Fail(cannotCreateIdent, cannotCreateText, FaultReason());
    return;
  }
  for (int attempt = 1;; ++attempt) {
    const qvx_CUtilStr tmpPath = MakeTmpPath(m_target);
    if (Sys::CreateExclusive(tmpPath, old, permissions, &m_handle, &err)) {
      m_tmpPath = tmpPath;
      return;
    }
    if (!Sys::IsExisting(err) || attempt == kTmpNameTries) {
      Fail(cannotCreateIdent, cannotCreateText, Sys::ErrText(err));
      return;
    }
  }
}

bool qvx_CUtilDestFile::Write(const void *buf, int size) {
  if (IsFailed()) return false;
  if (m_closed) {
    // A misuse, reported; the answer of Close stays as it was.
    ReportFile(GetMsgHandler(), m_info, qvx_UtilMsgSevError, GetName(), "util/stream/util_file.closed",
               "\"[1]\" is closed and cannot be written.", GetName(), qvx_CUtilStr());
    return false;
  }
  if (size <= 0) return true;
  if (qvx_UtilFileFaultHits(qvx_UtilFileFaultWrite))
    return Fail("util/stream/util_file.cannot_write", "Cannot write \"[1]\": [2].", FaultReason());
  const char *data = static_cast<const char *>(buf);
  if (size > kBufCap - m_bufLen) {
    if (!WriteOut(m_buf, m_bufLen)) return false;
    m_bufLen = 0;
    if (size >= kBufCap) return WriteOut(data, size);
  }
  if (!m_buf) {
    try {
      m_buf = static_cast<char *>(qvx_SysNewArrayOrThrow(kBufCap));
    } catch (...) {
      SetFailed();
      throw;
    }
  }
  std::memcpy(m_buf + m_bufLen, data, static_cast<std::size_t>(size));
  m_bufLen += size;
  return true;
}

bool qvx_CUtilDestFile::WriteOut(const char *data, int size) {
  int err = 0;
  if (size <= 0 || Sys::Write(m_handle, data, size, &err)) return true;
  return Fail("util/stream/util_file.cannot_write", "Cannot write \"[1]\": [2].", Sys::ErrText(err));
}

bool qvx_CUtilDestFile::Close() {
  if (m_closed) return !IsFailed();
  m_closed = true;
  if (!IsFailed()) Commit();
  Discard(true);
  qvx_SysDeleteArrayFunc(m_buf);
  m_buf = nullptr;
  m_bufLen = 0;
  return !IsFailed();
}

bool qvx_CUtilDestFile::Commit() {
  const char *const cannotWriteIdent = "util/stream/util_file.cannot_write";
  const char *const cannotWriteText = "Cannot write \"[1]\": [2].";
  const char *const cannotSyncIdent = "util/stream/util_file.cannot_sync";
  const char *const cannotSyncText = "Cannot write \"[1]\" through to the disk: [2].";
  const char *const cannotCommitIdent = "util/stream/util_file.cannot_commit";
  const char *const cannotCommitText = "Cannot put the new content in place as \"[1]\": [2].";
  int err = 0;
  if (qvx_UtilFileFaultHits(qvx_UtilFileFaultFlush)) return Fail(cannotWriteIdent, cannotWriteText, FaultReason());
  if (!WriteOut(m_buf, m_bufLen)) return false;
  m_bufLen = 0;
  if (qvx_UtilFileFaultHits(qvx_UtilFileFaultSync)) return Fail(cannotSyncIdent, cannotSyncText, FaultReason());
  if (!Sys::Sync(m_handle, &err)) return Fail(cannotSyncIdent, cannotSyncText, Sys::ErrText(err));
  const Sys::Handle handle = m_handle;
  m_handle = qvx_UtilFileNoHandle;
  if (!Sys::Close(handle, &err)) return Fail(cannotWriteIdent, cannotWriteText, Sys::ErrText(err));
  if (qvx_UtilFileFaultHits(qvx_UtilFileFaultRename)) return Fail(cannotCommitIdent, cannotCommitText, FaultReason());
  if (!Sys::Rename(m_tmpPath, m_target, m_replaceExisting, &err)) {
    if (!m_replaceExisting && Sys::IsExisting(err))
      return Fail("util/stream/util_file.exists", "\"[1]\" exists already and may not be replaced.", qvx_CUtilStr());
    return Fail(cannotCommitIdent, cannotCommitText, Sys::ErrText(err));
  }
  m_tmpPath = qvx_CUtilStr();
  return true;
}

bool qvx_CUtilDestFile::Fail(const char *ident, const char *text, const qvx_CUtilStr &reason) {
  FailFile(this, m_info, ident, text, reason);
  return false;
}

void qvx_CUtilDestFile::Discard(bool report) {
  int err = 0;
  if (m_handle != qvx_UtilFileNoHandle) {
    Sys::Close(m_handle, &err);
    m_handle = qvx_UtilFileNoHandle;
  }
  if (m_tmpPath.IsEmpty()) return;
  const qvx_CUtilStr tmpPath = m_tmpPath;
  m_tmpPath = qvx_CUtilStr();
  if (Sys::Remove(tmpPath, &err) || !report) return;
  ReportFile(GetMsgHandler(), m_info, qvx_UtilMsgSevWarning, GetName(), "util/stream/util_file.cannot_remove_tmp",
             "Cannot remove the temporary file \"[1]\": [2].", tmpPath, Sys::ErrText(err));
}
