#include "quorvex_util/util_file.h"

#include <cstring>
#include <new>

#include "quorvex_sys/sys_alloc.h"
#include "quorvex_util/util_file_beneath.h"
#include "quorvex_util/util_file_faults.h"
#include "quorvex_util/util_file_read_entry.h"
#include "quorvex_util/util_file_root.h"
#include "quorvex_util/util_file_sys.h"
#include "quorvex_util/util_file_tmp.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_str_buf.h"

namespace {

typedef qvx_CUtilFileSys Sys;

// A destination keeps small writes until it holds this much.
constexpr int kBufCap = 64 * 1024;
// Temporary names tried before giving up, when others exist already.
constexpr int kTmpNameTries = 100;
// Opens of a file to lock it tried before giving up, when it is replaced each time meanwhile.
constexpr int kLockTries = 3;

// Reports about the file at location; a note located by info says where it was asked for.
void ReportFile(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, int severity, const qvx_CUtilStr &location,
                const char *ident, const char *text, const qvx_CUtilStr &arg1, const qvx_CUtilStr &arg2,
                const qvx_CUtilStr &arg3 = qvx_CUtilStr(), const qvx_CUtilStr &arg4 = qvx_CUtilStr()) {
  // The location goes in first and has no number in the text, so arg1 is [1] and arg4 is [4];
  // arguments left out go in as empty strings.
  qvx_CUtilMsg msg(ident, text);
  msg.AddInfo(location);
  msg.AddInfo(arg1);
  msg.AddInfo(arg2);
  msg.AddInfo(arg3);
  msg.AddInfo(arg4);
  qvx_CUtilMsgHandler::ReportTo(handler, severity, msg);
  if (info.IsEmpty()) return;
  qvx_CUtilMsg note("util/stream/util_file.requested_here", "\"[1]\" was asked for here.");
  note.AddInfo(info);
  note.AddInfo(location);
  qvx_CUtilMsgHandler::ReportTo(handler, qvx_UtilMsgSevNote, note);
}

void FailFile(qvx_CUtilStream *stream, const qvx_CUtilStr &info, const char *ident, const char *text,
              const qvx_CUtilStr &reason) {
  // Marked as failed before the report, so the state holds even if reporting throws.
  stream->SetFailed();
  ReportFile(stream->GetMsgHandler(), info, qvx_UtilMsgSevError, stream->GetName(), ident, text, stream->GetName(),
             reason);
}

qvx_CUtilStr FaultReason() { return qvx_CUtilStr(QVX_UTIL_FILE_FAULT_REASON); }

const char *const kBadPathIdent = "util/stream/util_file.bad_path";
const char *const kBadPathText = "The file path \"[1]\" is empty or holds a zero byte.";
const char *const kNotRegularIdent = "util/stream/util_file.not_regular";
const char *const kNotRegularText = "\"[1]\" is not a regular file.";
const char *const kLeadsOutIdent = "util/stream/util_file.leads_out";
const char *const kLeadsOutText =
    "\"[1]\" leads out of the project root (through a link that leaves it, an absolute link or a \"..\" above "
    "it); it is not opened.";

// Whether path can name a file: not empty, and no zero byte cuts it short.
bool IsUsablePath(const qvx_CUtilStr &path) {
  // strlen stops at the first zero byte: a path of 3 bytes with a zero in the middle measures 1
  // there and 3 by GetLen, and is refused.
  return !path.IsEmpty() && std::strlen(path.GetStr()) == static_cast<std::size_t>(path.GetLen());
}

// Closes a handle on every way out of a scope, including an exception, unless Release has handed
// it on. An error from that close is dropped.
class HandleCloser {
 public:
  explicit HandleCloser(Sys::Handle handle) : m_handle(handle) {}
  ~HandleCloser() {
    int err = 0;
    if (m_handle != qvx_UtilFileNoHandle) Sys::Close(m_handle, &err);
  }
  HandleCloser(const HandleCloser &) = delete;
  HandleCloser &operator=(const HandleCloser &) = delete;
  // Gives the handle to the caller, who closes it.
  Sys::Handle Release() noexcept {
    const Sys::Handle handle = m_handle;
    m_handle = qvx_UtilFileNoHandle;
    return handle;
  }

 private:
  Sys::Handle m_handle;
};

qvx_CUtilStr NumberText(std::int64_t value) {
  qvx_CUtilStrBuf text;
  text.AppendInt(value);
  return text.ToStr();
}

// " HINT", or nothing: the end of a refusal's message, naming what lifts it.
qvx_CUtilStr HintText(const char *hint) {
  if (!hint || !*hint) return qvx_CUtilStr();
  qvx_CUtilStrBuf text;
  // The space belongs to the hint, because the texts put its placeholder straight after their full
  // stop; without a hint nothing trails.
  text.Append(' ');
  text.Append(hint);
  return text.ToStr();
}

const char *const kLockedIdent = "util/stream/util_file.locked";
const char *const kChangedIdent = "util/stream/util_file.changed";
const char *const kChangedText =
    "\"[1]\" was changed by another program since it was read; nothing was written, so that its change is kept.";

// LockHeldElsewhere means that another holder has the lock, LockChanging that path no longer names
// the locked file, and LockFailed that a system call failed and err says why.
enum LockAnswer { LockTaken, LockHeldElsewhere, LockChanging, LockFailed };

// The identity of the file at place now: for a stream beneath the root, of place's name as a
// path beneath it.
bool IdentNow(bool beneath, const Sys::Place &place, qvx_CUtilFileIdent *now, int *err) {
  return beneath ? qvx_CUtilFileBeneath::IdentAt(place.name, now, err) : Sys::IdentAt(place, now, err);
}

// Takes the lock on the file open at handle (at place), and makes sure that place still names
// that file: one replaced between the open and the lock is another file, for the caller to open
// again (LockChanging). *ident is the locked file's identity.
LockAnswer LockOpenFile(bool beneath, const Sys::Place &place, Sys::Handle handle, const qvx_CUtilFileIdent &ident,
                        int *err) {
  bool taken = false;
  if (!Sys::TryLock(handle, &taken, err)) return LockFailed;
  if (!taken) return LockHeldElsewhere;
  qvx_CUtilFileIdent now;
  if (!IdentNow(beneath, place, &now, err)) return LockFailed;
  return now == ident ? LockTaken : LockChanging;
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
      m_closed(false),
      m_cached(nullptr) {
  // A negative limit, or one above qvx_UtilFileMaxSize, becomes that maximum; 0 is a real limit
  // that lets only an empty file through.
  const std::int64_t limit = maxSize < 0 || maxSize > qvx_UtilFileMaxSize ? qvx_UtilFileMaxSize : maxSize;
  try {
    Load(info, openFlags, limit);
  } catch (...) {
    // The destructor does not run when a constructor throws, so the buffer or the cache reference
    // is given back here.
    FreeData();
    throw;
  }
  if (IsFailed()) {
    // A failed read must not leave an identity or a lock that a later save could take for those of
    // content that was read.
    m_ident = qvx_CUtilFileIdent();
    m_lock = nullptr;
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
  bool isRegular = false;
  std::int64_t size = 0;
  unsigned links = 0;
  // Beneath the root the path is resolved from the root's folder; sysPath is then path itself.
  const bool beneath = qvx_CUtilFileBeneath::Applies(path);
  const qvx_CUtilStr sysPath = beneath ? path : qvx_CUtilFileRoot::Resolve(path);
  // A read that takes the lock is never served (the lock is taken on a handle of its own), but
  // is kept for the plain reads after it.
  const bool keepable = qvx_CUtilFileReadCacheAccess::IsOn();
  if (keepable && !(openFlags & qvx_UtilFileLock)) {
    if (qvx_CUtilFileReadEntry *entry = qvx_CUtilFileReadCacheAccess::Serve(sysPath, beneath, limit)) {
      m_cached = entry;
      if (qvx_UtilFileFaultHits(qvx_UtilFileFaultRead))
        return FailFile(this, info, cannotReadIdent, cannotReadText, FaultReason());
      m_data = entry->GetData();
      m_size = entry->GetSize();
      m_ident = entry->GetIdent();
      return;
    }
  }
  for (int attempt = 1;; ++attempt) {
    const bool isOpen =
        beneath ? qvx_CUtilFileBeneath::OpenRead(path, &handle, &err) : Sys::OpenRead(sysPath, &handle, &err);
    if (!isOpen) {
      if (Sys::IsMissing(err) && !(openFlags & qvx_UtilFileMustExist)) {
        SetFailed();
        return;
      }
      if (beneath && Sys::IsLeadingOut(err)) return FailFile(this, info, kLeadsOutIdent, kLeadsOutText, qvx_CUtilStr());
      return FailFile(this, info, cannotOpenIdent, cannotOpenText, Sys::ErrText(err));
    }
    HandleCloser opened(handle);
    if (!Sys::GetRegularSize(handle, &isRegular, &size, &m_ident, &err, &links))
      return FailFile(this, info, cannotReadIdent, cannotReadText, Sys::ErrText(err));
    if (!isRegular) return FailFile(this, info, kNotRegularIdent, kNotRegularText, qvx_CUtilStr());
    if (!(openFlags & qvx_UtilFileLock)) {
      opened.Release();
      break;
    }
    const LockAnswer answer = LockOpenFile(beneath, sysPath, handle, m_ident, &err);
    if (answer == LockFailed) return FailFile(this, info, cannotOpenIdent, cannotOpenText, Sys::ErrText(err));
    if (answer == LockHeldElsewhere)
      return FailFile(this, info, kLockedIdent,
                      "\"[1]\" is being saved by another program, which holds its lock; it is left alone.",
                      qvx_CUtilStr());
    if (answer == LockTaken) {
      m_lock = new qvx_CUtilFileLock(handle, m_ident);
      opened.Release();
      break;
    }
    if (attempt == kLockTries) return FailFile(this, info, kChangedIdent, kChangedText, qvx_CUtilStr());
  }
  // The lock keeps its handle open; a plain read closes its own here.
  HandleCloser closer(m_lock ? qvx_UtilFileNoHandle : handle);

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
    // The size the file had when it was opened, in a read that asked for more: the end of a
    // regular file, without asking again.
    if (total == size && total < cap) break;
  }
  if (total > limit) {
    FreeData();
    return FailFile(this, info, tooLargeIdent, tooLargeText, limitText.ToStr());
  }
  m_size = total;
  // Kept for the later reads of this detection; without room for that, only this read has it.
  if (keepable) {
    // The lock keeps its handle to itself; the entry then checks the file at its path.
    const Sys::Handle kept = Sys::HandleSeesNames && !m_lock ? handle : qvx_UtilFileNoHandle;
    try {
      m_cached = qvx_CUtilFileReadCacheAccess::Keep(sysPath, beneath, m_ident, m_data, m_size, kept, links);
      if (m_cached && kept != qvx_UtilFileNoHandle) closer.Release();
    } catch (const std::bad_alloc &) {
    }
  }
}

void qvx_CUtilCachedFile::FreeData() noexcept {
  // m_cached decides who owns m_data: an entry's content is given back by releasing the entry, an
  // own buffer by deleting it. All members are reset, so a second call does nothing.
  if (m_cached) {
    m_cached->RefRelease();
    m_cached = nullptr;
  } else {
    qvx_SysDeleteArrayFunc(m_data);
  }
  m_data = nullptr;
  m_size = 0;
  m_readPos = 0;
}

int qvx_CUtilCachedFile::Read(void *buf, int size) {
  if (IsFailed() || m_closed || size <= 0) return 0;
  const int left = m_size - m_readPos;
  // The count is cut to what is left: of 10 bytes with 8 already read, a request for 5 gets 2, and
  // the next one gets 0.
  const int cnt = size < left ? size : left;
  if (cnt > 0) std::memcpy(buf, m_data + m_readPos, static_cast<std::size_t>(cnt));
  m_readPos += cnt;
  return cnt;
}

bool qvx_CUtilCachedFile::Close() {
  if (!m_closed) {
    m_closed = true;
    // Only the content goes; the identity and the lock stay with the object after Close.
    FreeData();
  }
  return !IsFailed();
}

// Answers the content in place, whatever the read position. The pointer holds until Close or
// destruction, and no zero byte is put after the content, so callers must go by size. An empty
// file read from the disk gives a pointer that is not null and size 0, whereas a failed or closed
// stream gives null.
const char *qvx_CUtilCachedFile::GetMemContent(int *size) {
  if (IsFailed() || m_closed) {
    if (size) *size = 0;
    return nullptr;
  }
  if (size) *size = m_size;
  return m_data;
}

// qvx_CUtilDestFile

namespace {

qvx_CUtilSaveRules PlainRules(bool replaceExisting, int permissions) {
  // The rules not set here keep the defaults of qvx_CUtilSaveRules.
  qvx_CUtilSaveRules rules;
  rules.replaceExisting = replaceExisting;
  rules.permissions = permissions;
  return rules;
}

}  // namespace

qvx_CUtilDestFile::qvx_CUtilDestFile(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info,
                                     const qvx_CUtilStr &baseFolder, const qvx_CUtilStr &path, bool replaceExisting,
                                     int permissions)
    : qvx_CUtilDestFile(handler, info, baseFolder, path, PlainRules(replaceExisting, permissions)) {}

qvx_CUtilDestFile::qvx_CUtilDestFile(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info,
                                     const qvx_CUtilStr &baseFolder, const qvx_CUtilStr &path,
                                     const qvx_CUtilSaveRules &rules)
    : qvx_CUtilStream(handler, qvx_CUtilFileSys::JoinPath(baseFolder, path)),
      m_info(info),
      m_folder(qvx_UtilFileNoHandle),
      m_tmpSlot(-1),
      m_handle(qvx_UtilFileNoHandle),
      m_buf(nullptr),
      m_bufLen(0),
      m_size(0),
      m_replaceExisting(rules.replaceExisting),
      m_closed(false),
      m_hadOld(false),
      m_oldMode(0) {
  try {
    Open(rules);
  } catch (...) {
    Discard(false);
    CloseFolder();
    throw;
  }
}

qvx_CUtilDestFile::~qvx_CUtilDestFile() {
  try {
    Discard(false);
  } catch (...) {
    // Only a path conversion on Windows can throw here; the temporary file then stays.
  }
  CloseFolder();
  qvx_SysDeleteArrayFunc(m_buf);
}

void qvx_CUtilDestFile::CloseFolder() noexcept {
  if (m_folder == qvx_UtilFileNoHandle) return;
  int err = 0;
  Sys::Close(m_folder, &err);
  m_folder = qvx_UtilFileNoHandle;
}

void qvx_CUtilDestFile::Open(const qvx_CUtilSaveRules &rules) {
  const qvx_CUtilStr &path = GetName();
  if (!IsUsablePath(path)) {
    Fail(kBadPathIdent, kBadPathText, qvx_CUtilStr());
    return;
  }
  const char *const cannotCreateIdent = "util/stream/util_file.cannot_create";
  const char *const cannotCreateText = "Cannot create a temporary file beside \"[1]\": [2].";
  int err = 0;
  Sys::Target old;
  if (qvx_CUtilFileBeneath::Applies(path)) {
    // The target's folder, reached beneath the root, is where everything of the save happens.
    Sys::Place place;
    if (!qvx_CUtilFileBeneath::OpenPlace(path, true, &place, &err)) {
      if (Sys::IsLeadingOut(err))
        Fail(kLeadsOutIdent, kLeadsOutText, qvx_CUtilStr());
      else
        Fail(cannotCreateIdent, cannotCreateText, Sys::ErrText(err));
      return;
    }
    m_folder = place.folder;
    m_target = place.name;
  } else {
    qvx_CUtilStr resolved;
    if (!Sys::ResolveLinks(qvx_CUtilFileRoot::Resolve(path), &resolved, &err)) {
      Fail(cannotCreateIdent, cannotCreateText, Sys::ErrText(err));
      return;
    }
    // The save goes on in the folder so opened, wherever it is moved meanwhile: its temporary
    // file is removed from there, and the folder synced. A folder that cannot be opened leaves
    // the path to the steps below, which report what stands in the way.
    Sys::Place place;
    if (Sys::OpenFolderOf(resolved, &place, &err)) {
      m_folder = place.folder;
      m_target = place.name;
    } else {
      m_target = resolved;
    }
  }
  const Sys::Place target(m_folder, m_target);
  if (!Sys::Inspect(target, &old, &err)) {
    Fail(cannotCreateIdent, cannotCreateText, Sys::ErrText(err));
    return;
  }
  if (old.kind == Sys::KindOther) {
    Fail(kNotRegularIdent, kNotRegularText, qvx_CUtilStr());
    return;
  }
  m_hadOld = old.kind == Sys::KindRegular;
  m_oldMode = old.mode;
  if (m_hadOld && !m_replaceExisting) {
    Fail("util/stream/util_file.exists", "\"[1]\" exists already and may not be replaced.", qvx_CUtilStr());
    return;
  }
  const qvx_CUtilSaveOverrides &overrides = rules.overrides;
  if (m_hadOld) {
    // Every refusal that applies is told at once, each with what lifts it.
    if (old.readOnly && !overrides.writeReadOnly)
      FailFile(this, m_info, "util/stream/util_file.read_only",
               "\"[1]\" is read-only (its mode gives no write permission); nothing was written.[2]",
               HintText(overrides.writeReadOnlyHint));
    if (old.links > 1 && !overrides.breakLinks)
      ReportFile(GetMsgHandler(), m_info, qvx_UtilMsgSevError, GetName(), "util/stream/util_file.hard_links",
                 "\"[1]\" has [2] names (hard links); replacing it would leave the others with the old content, so "
                 "nothing was written.[3]",
                 GetName(), NumberText(old.links), HintText(overrides.breakLinksHint));
    if (old.links > 1 && !overrides.breakLinks) SetFailed();
    if (IsFailed()) return;
  }
  if (rules.expected.known && !m_hadOld) {
    Fail(kChangedIdent, "\"[1]\" was removed by another program since it was read; nothing was written.",
         qvx_CUtilStr());
    return;
  }
  if (m_hadOld) {
    // The caller's lock, or one of the save's own: of two saves of one file only one goes on.
    m_lock = rules.lock;
    m_expected = rules.expected.known ? rules.expected : rules.lock ? rules.lock->GetIdent() : old.ident;
    Sys::Handle handle = qvx_UtilFileNoHandle;
    if (!m_lock && Sys::OpenRead(target, &handle, &err)) {
      HandleCloser opened(handle);
      bool isRegular = false;
      std::int64_t size = 0;
      qvx_CUtilFileIdent locked;
      LockAnswer answer = LockFailed;
      if (Sys::GetRegularSize(handle, &isRegular, &size, &locked, &err))
        answer = LockOpenFile(false, target, handle, locked, &err);
      if (answer == LockFailed) {
        Fail(cannotCreateIdent, cannotCreateText, Sys::ErrText(err));
        return;
      }
      if (answer == LockHeldElsewhere) {
        Fail(kLockedIdent, "\"[1]\" is being saved by another program, which holds its lock; nothing was written.",
             qvx_CUtilStr());
        return;
      }
      if (answer == LockChanging || locked != m_expected) {
        Fail(kChangedIdent, kChangedText, qvx_CUtilStr());
        return;
      }
      m_lock = new qvx_CUtilFileLock(handle, locked);
      opened.Release();
    }
    // A file that the user may not read cannot be locked; the identity checks remain.
    if (!CheckUnchanged()) return;
  }
  if (qvx_UtilFileFaultHits(qvx_UtilFileFaultOpen)) {
    Fail(cannotCreateIdent, cannotCreateText, FaultReason());
    return;
  }
  qvx_CUtilFileTmp::RemoveStale(m_folder, m_target);
  for (int attempt = 1;; ++attempt) {
    const qvx_CUtilStr tmpPath = qvx_CUtilFileTmp::MakePath(m_target);
    const Sys::Place tmp(m_folder, tmpPath);
    // Listed before it exists, so that a signal never finds it made and unlisted.
    const qvx_CUtilStr listed = qvx_CUtilFileBeneath::SysPathOf(tmp);
    const int slot = listed.IsEmpty() ? -1 : qvx_CUtilFileTmp::List(listed);
    if (Sys::CreateExclusive(tmp, old, rules.permissions, &m_handle, &err)) {
      m_tmpPath = tmpPath;
      m_tmpSlot = slot;
      break;
    }
    qvx_CUtilFileTmp::Unlist(slot);
    if (Sys::IsLeadingOut(err)) {
      Fail(kLeadsOutIdent, kLeadsOutText, qvx_CUtilStr());
      return;
    }
    if (!Sys::IsExisting(err) || attempt == kTmpNameTries) {
      Fail(cannotCreateIdent, cannotCreateText, Sys::ErrText(err));
      return;
    }
  }
  if (!m_hadOld) return;

  // What the file was, it stays: owner and group, extended attributes.
  qvx_CUtilStr what;
  qvx_CUtilStr reason;
  if (!Sys::KeepOwner(m_handle, old, &err)) {
    what = "owner and group";
    reason = Sys::ErrText(err);
  } else {
    qvx_CUtilStr attr;
    if (!Sys::CopyXattrs(target, m_handle, &attr, &err)) {
      qvx_CUtilStrBuf text;
      text.Append("extended attribute \"");
      text.Append(attr);
      text.Append('"');
      what = text.ToStr();
      reason = Sys::ErrText(err);
    }
  }
  if (what.IsEmpty()) return;
  if (!overrides.dropMetadata) {
    ReportFile(GetMsgHandler(), m_info, qvx_UtilMsgSevError, GetName(), "util/stream/util_file.metadata_lost",
               "Cannot keep the [2] of \"[1]\" in its new content ([3]); nothing was written.[4]", GetName(), what,
               reason, HintText(overrides.dropMetadataHint));
    SetFailed();
    return;
  }
  ReportFile(GetMsgHandler(), m_info, qvx_UtilMsgSevNote, GetName(), "util/stream/util_file.metadata_dropped",
             "The new content of \"[1]\" does not keep the old file's [2] ([3]).", GetName(), what, reason);
}

bool qvx_CUtilDestFile::CheckUnchanged() {
  qvx_CUtilFileIdent now;
  int err = 0;
  if (!Sys::IdentAt(Sys::Place(m_folder, m_target), &now, &err))
    return Fail("util/stream/util_file.cannot_commit", "Cannot put the new content in place as \"[1]\": [2].",
                Sys::ErrText(err));
  if (!m_hadOld) return true;
  if (now == m_expected) return true;
  if (!now.known)
    return Fail(kChangedIdent, "\"[1]\" was removed by another program since it was read; nothing was written.",
                qvx_CUtilStr());
  return Fail(kChangedIdent, kChangedText, qvx_CUtilStr());
}

bool qvx_CUtilDestFile::Write(const void *buf, int size) {
  // The failure was dealt with when it happened, so later writes are turned down without another
  // report.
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
  // Past the limit nothing more goes to the disk; the size is counted on, for Close to tell.
  m_size += size;
  if (m_size > qvx_UtilFileMaxSize) {
    // The buffered bytes can be dropped, because Commit refuses this size before it writes
    // anything.
    m_bufLen = 0;
    return true;
  }
  const char *data = static_cast<const char *>(buf);
  // Compared by subtraction so that the sum cannot overflow. With 60000 bytes held of 65536, a
  // write of 6000 exceeds the 5536 left: the buffer goes out first and the 6000 start a new one. A
  // write of 65536 or more goes straight to the file.
  if (size > kBufCap - m_bufLen) {
    if (!WriteOut(m_buf, m_bufLen)) return false;
    m_bufLen = 0;
    if (size >= kBufCap) return WriteOut(data, size);
  }
  // Made at the first small write, so a file written only in large pieces needs no buffer.
  if (!m_buf) {
    try {
      m_buf = static_cast<char *>(qvx_SysNewArrayOrThrow(kBufCap));
    } catch (...) {
      // These bytes are lost, so the stream must count as failed; otherwise a later Close would
      // put content with a gap in place.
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
  // Nothing to write is a success, which also covers a buffer that was never made.
  if (size <= 0 || Sys::Write(m_handle, data, size, &err)) return true;
  return Fail("util/stream/util_file.cannot_write", "Cannot write \"[1]\": [2].", Sys::ErrText(err));
}

bool qvx_CUtilDestFile::Close() {
  if (m_closed) return !IsFailed();
  m_closed = true;
  if (!IsFailed()) Commit();
  Discard(true);
  CloseFolder();
  qvx_SysDeleteArrayFunc(m_buf);
  m_buf = nullptr;
  m_bufLen = 0;
  m_lock = nullptr;
  return !IsFailed();
}

bool qvx_CUtilDestFile::Commit() {
  const char *const cannotWriteIdent = "util/stream/util_file.cannot_write";
  const char *const cannotWriteText = "Cannot write \"[1]\": [2].";
  const char *const cannotSyncIdent = "util/stream/util_file.cannot_sync";
  const char *const cannotSyncText = "Cannot write \"[1]\" through to the disk: [2].";
  const char *const cannotCommitIdent = "util/stream/util_file.cannot_commit";
  const char *const cannotCommitText = "Cannot put the new content in place as \"[1]\": [2].";
  if (m_size > qvx_UtilFileMaxSize) {
    ReportFile(GetMsgHandler(), m_info, qvx_UtilMsgSevError, GetName(), "util/stream/util_file.too_large",
               "\"[1]\" would be [2] bytes, larger than the limit of [3] bytes that every read of a file holds to; "
               "nothing was written.",
               GetName(), NumberText(m_size), NumberText(qvx_UtilFileMaxSize));
    SetFailed();
    return false;
  }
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
  if (!CheckUnchanged()) return false;
  if (m_lock && Sys::ReplaceNeedsClosedTarget()) m_lock->Unlock();
  // A target that did not exist is made only if it still does not: a file that another program
  // made meanwhile is its work.
  const bool replace = m_replaceExisting && m_hadOld;
  Sys::Target like;
  like.kind = m_hadOld ? Sys::KindRegular : Sys::KindMissing;
  like.mode = m_oldMode;
  if (!Sys::Rename(Sys::Place(m_folder, m_tmpPath), Sys::Place(m_folder, m_target), replace, like, &err)) {
    if (!replace && Sys::IsExisting(err)) {
      if (m_replaceExisting)
        return Fail(kChangedIdent,
                    "\"[1]\" was made by another program while this one wrote it; nothing was written, so that the "
                    "other file is kept.",
                    qvx_CUtilStr());
      return Fail("util/stream/util_file.exists", "\"[1]\" exists already and may not be replaced.", qvx_CUtilStr());
    }
    return Fail(cannotCommitIdent, cannotCommitText, Sys::ErrText(err));
  }
  m_tmpPath = qvx_CUtilStr();
  qvx_CUtilFileTmp::Unlist(m_tmpSlot);
  m_tmpSlot = -1;
  if (m_folder != qvx_UtilFileNoHandle && qvx_CUtilFileBeneath::Applies(GetName()))
    qvx_CUtilFileTmp::Placed(GetName(), m_folder, m_target);
  // The move is in the folder's entries, which the system may still hold in memory only: until
  // the folder is synced, a crash of the machine may bring the old file back, or none.
  const char *const cannotSyncFolderIdent = "util/stream/util_file.cannot_sync_folder";
  const char *const cannotSyncFolderText =
      "\"[1]\" holds its new content, but its folder could not be written through to the disk ([2]); after a "
      "crash of the machine the old content may be back.";
  if (qvx_UtilFileFaultHits(qvx_UtilFileFaultSyncFolder))
    return Fail(cannotSyncFolderIdent, cannotSyncFolderText, FaultReason());
  if (!Sys::SyncFolder(Sys::Place(m_folder, m_target), &err))
    return Fail(cannotSyncFolderIdent, cannotSyncFolderText, Sys::ErrText(err));
  return true;
}

// The answer is false every time, so that callers can report and return in one statement.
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
  m_lock = nullptr;
  if (m_tmpPath.IsEmpty()) return;
  const qvx_CUtilStr tmpPath = m_tmpPath;
  m_tmpPath = qvx_CUtilStr();
  // Gone already is as good: a signal handler may have removed it.
  const Sys::Place tmp(m_folder, tmpPath);
  const bool removed = Sys::Remove(tmp, &err) || Sys::IsMissing(err);
  qvx_CUtilFileTmp::Unlist(m_tmpSlot);
  m_tmpSlot = -1;
  if (removed || !report) return;
  ReportFile(GetMsgHandler(), m_info, qvx_UtilMsgSevWarning, GetName(), "util/stream/util_file.cannot_remove_tmp",
             "Cannot remove the temporary file \"[1]\": [2].", qvx_CUtilFileBeneath::SysPathOf(tmp),
             Sys::ErrText(err));
}
