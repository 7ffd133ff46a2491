#include "quorvex_util/util_file_tmp.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "quorvex_util/util_file_beneath.h"
#include "quorvex_util/util_file_root.h"
#include "quorvex_util/util_file_sys.h"
#include "quorvex_util/util_str_buf.h"

namespace {

typedef qvx_CUtilFileSys Sys;

// The longest name one folder entry may have on the systems the host runs on (bytes on Linux,
// UTF-16 units on Windows, of which a UTF-8 name has at most as many as bytes).
constexpr int kMaxNameLen = 255;
// Bytes of the machine's name kept in temporary names.
constexpr int kHostCap = 65;

const char kMarker[] = ".qvx-";
const char kTmpEnd[] = ".tmp";

// Numbers the temporary names of this process.
std::atomic<unsigned> s_serial{0};

// The calling thread's scratch files beneath the root, newest first.
thread_local qvx_CUtilScratchFile *t_liveScratch = nullptr;

// One slot of the list: state 0 free, 1 taken and being written, 2 listed. seq is odd while
// the path is rewritten, so that a reader can tell that its copy may be torn.
struct Slot {
  std::atomic<int> state;
  std::atomic<unsigned> seq;
  char path[qvx_UtilFileTmpPathCap];
};
Slot s_slots[qvx_UtilFileTmpSlotCnt];

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<unsigned>::is_always_lock_free,
              "the list is read from signal handlers");

// ".qvx-<host>-<pid>-<serial>.tmp" for this process.
void AppendSuffix(qvx_CUtilStrBuf &out, const char *host, unsigned serial) {
  out.Append(kMarker);
  out.Append(host);
  out.Append('-');
  out.AppendInt(static_cast<long long>(Sys::ProcessId()));
  out.Append('-');
  out.AppendInt(static_cast<long long>(serial));
  out.Append(kTmpEnd);
}

// Reads the decimal digits at *at (at least one) up to stop; false when there are none, when
// another byte comes first, or when the number would not fit.
bool ReadNumber(const char *&at, char stop, unsigned long long *value) {
  const char *start = at;
  *value = 0;
  while (*at >= '0' && *at <= '9') {
    if (*value > 0xFFFFFFFFULL) return false;
    *value = *value * 10 + static_cast<unsigned>(*at - '0');
    ++at;
  }
  return at > start && *at == stop;
}

struct StaleSearch {
  Sys::Handle handle;
  const char *folder;
  int folderLen;
  // ".qvx-<host>-": what the temporary names of this machine hold after the target's name.
  char marker[sizeof kMarker + kHostCap];
  unsigned long self;
};

// The process id in name when it is a temporary name of a save on this machine; 0 otherwise.
unsigned long TmpOwner(const char *name, const char *marker) {
  const std::size_t len = std::strlen(name);
  const std::size_t endLen = sizeof kTmpEnd - 1;
  if (name[0] != '.' || len <= endLen || std::strcmp(name + len - endLen, kTmpEnd) != 0) return 0;
  // The target's name may hold anything, the marker too: the last one counts.
  const char *found = nullptr;
  for (const char *at = std::strstr(name + 1, marker); at; at = std::strstr(at + 1, marker)) found = at;
  if (!found) return 0;
  const char *at = found + std::strlen(marker);
  unsigned long long pid = 0, serial = 0;
  if (!ReadNumber(at, '-', &pid)) return 0;
  ++at;
  if (!ReadNumber(at, '.', &serial) || std::strcmp(at, kTmpEnd) != 0) return 0;
  return static_cast<unsigned long>(pid);
}

void RemoveIfStale(const char *name, void *context) {
  const StaleSearch &search = *static_cast<const StaleSearch *>(context);
  const unsigned long owner = TmpOwner(name, search.marker);
  if (owner == 0 || owner == search.self || !Sys::IsProcessGone(owner)) return;
  qvx_CUtilStrBuf path;
  path.Append(search.folder, search.folderLen);
  path.Append(name);
  int err = 0;
  Sys::Remove(Sys::Place(search.handle, path.ToStr()), &err);
}

}  // namespace

bool qvx_UtilFileTmpInFlight(int slot, char *buf, int cap) noexcept {
  if (slot < 0 || slot >= qvx_UtilFileTmpSlotCnt || !buf || cap <= 0) return false;
  Slot &s = s_slots[slot];
  const unsigned before = s.seq.load(std::memory_order_acquire);
  if ((before & 1) != 0 || s.state.load(std::memory_order_acquire) != 2) return false;
  int len = 0;
  while (len < qvx_UtilFileTmpPathCap && s.path[len] != '\0') ++len;
  if (len >= cap) return false;
  std::memcpy(buf, s.path, static_cast<std::size_t>(len));
  buf[len] = '\0';
  std::atomic_thread_fence(std::memory_order_acquire);
  return s.seq.load(std::memory_order_relaxed) == before;
}

qvx_CUtilStr qvx_CUtilFileTmp::MakePath(const qvx_CUtilStr &target) {
  char host[kHostCap];
  Sys::HostName(host, sizeof host);
  qvx_CUtilStrBuf suffix;
  AppendSuffix(suffix, host, s_serial.fetch_add(1));

  const char *text = target.GetStr();
  const int nameStart = Sys::NameStart(target);
  int keep = target.GetLen() - nameStart;
  const int room = kMaxNameLen - 1 - suffix.GetLen();
  if (keep > room) {
    keep = room;
    // Never cut a UTF-8 character in two.
    while (keep > 0 && (static_cast<unsigned char>(text[nameStart + keep]) & 0xC0) == 0x80) --keep;
  }
  qvx_CUtilStrBuf path;
  path.Append(text, nameStart);
  path.Append('.');
  path.Append(text + nameStart, keep);
  path.Append(suffix.GetData(), suffix.GetLen());
  return path.ToStr();
}

int qvx_CUtilFileTmp::List(const qvx_CUtilStr &path) noexcept {
  if (path.GetLen() >= qvx_UtilFileTmpPathCap) return -1;
  for (int i = 0; i < qvx_UtilFileTmpSlotCnt; ++i) {
    Slot &s = s_slots[i];
    int expected = 0;
    if (!s.state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) continue;
    s.seq.fetch_add(1, std::memory_order_acq_rel);
    std::memcpy(s.path, path.GetStr(), static_cast<std::size_t>(path.GetLen()) + 1);
    s.seq.fetch_add(1, std::memory_order_release);
    s.state.store(2, std::memory_order_release);
    return i;
  }
  return -1;
}

void qvx_CUtilFileTmp::Unlist(int slot) noexcept {
  if (slot < 0 || slot >= qvx_UtilFileTmpSlotCnt) return;
  s_slots[slot].state.store(0, std::memory_order_release);
}

void qvx_CUtilFileTmp::RemoveStale(std::intptr_t folderHandle, const qvx_CUtilStr &target) {
  StaleSearch search;
  search.handle = folderHandle;
  search.folder = target.GetStr();
  search.folderLen = Sys::NameStart(target);
  char host[kHostCap];
  Sys::HostName(host, sizeof host);
  std::snprintf(search.marker, sizeof search.marker, "%s%s-", kMarker, host);
  search.self = Sys::ProcessId();
  const qvx_CUtilStr folder(target.GetStr(), search.folderLen);
  Sys::ListFolder(Sys::Place(folderHandle, folder), RemoveIfStale, &search);
}

void qvx_CUtilFileTmp::Placed(const qvx_CUtilStr &path, std::intptr_t folder, const qvx_CUtilStr &name) noexcept {
  for (qvx_CUtilScratchFile *scratch = t_liveScratch; scratch; scratch = scratch->m_nextLive) {
    if (scratch->m_path != path) continue;
    Sys::Handle own = qvx_UtilFileNoHandle;
    int err = 0;
    if (Sys::Duplicate(folder, &own, &err)) scratch->PlaceIn(own, name);
  }
}

qvx_CUtilScratchFile::qvx_CUtilScratchFile(const qvx_CUtilStr &target)
    : m_path(qvx_CUtilFileTmp::MakePath(target)),
      m_beneath(qvx_CUtilFileBeneath::Applies(m_path)),
      m_folder(qvx_UtilFileNoHandle),
      m_slot(-1),
      m_nextLive(nullptr) {
  if (!m_beneath) {
    m_resolved = qvx_CUtilFileRoot::Resolve(m_path);
    m_slot = qvx_CUtilFileTmp::List(m_resolved);
    return;
  }
  // A folder that cannot be reached now may be where the save goes later: Placed says so.
  Sys::Place place;
  int err = 0;
  if (qvx_CUtilFileBeneath::OpenPlace(m_path, false, &place, &err)) PlaceIn(place.folder, place.name);
  m_nextLive = t_liveScratch;
  t_liveScratch = this;
}

void qvx_CUtilScratchFile::PlaceIn(std::intptr_t folder, const qvx_CUtilStr &name) noexcept {
  int err = 0;
  if (m_folder != qvx_UtilFileNoHandle) Sys::Close(m_folder, &err);
  m_folder = folder;
  m_name = name;
  qvx_CUtilFileTmp::Unlist(m_slot);
  m_slot = -1;
  try {
    m_resolved = qvx_CUtilFileBeneath::SysPathOf(Sys::Place(folder, name));
    if (!m_resolved.IsEmpty()) m_slot = qvx_CUtilFileTmp::List(m_resolved);
  } catch (...) {
    // Without memory for its name it goes unlisted; the next save in its folder removes it.
  }
}

qvx_CUtilScratchFile::~qvx_CUtilScratchFile() {
  if (m_beneath) {
    qvx_CUtilScratchFile **link = &t_liveScratch;
    while (*link && *link != this) link = &(*link)->m_nextLive;
    if (*link) *link = m_nextLive;
  }
  int err = 0;
  try {
    if (!m_beneath) {
      Sys::Remove(m_resolved, &err);
    } else if (m_folder != qvx_UtilFileNoHandle) {
      Sys::Remove(Sys::Place(m_folder, m_name), &err);
    } else {
      Sys::Place place;
      if (qvx_CUtilFileBeneath::OpenPlace(m_path, false, &place, &err)) {
        Sys::Remove(place, &err);
        Sys::Close(place.folder, &err);
      }
    }
  } catch (...) {
    // Only a path conversion on Windows can throw; the file then stays for the next save's sweep.
  }
  if (m_folder != qvx_UtilFileNoHandle) Sys::Close(m_folder, &err);
  qvx_CUtilFileTmp::Unlist(m_slot);
}
