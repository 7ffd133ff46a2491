/*
 * Keeps a per-thread chain of caches, each a list of counted entries that hold a file's bytes and
 * perhaps the tree read from them. Serve finds an entry and checks it against the file; on null
 * the caller reads for itself and may hand the result to Keep. FindByData leads from the bytes
 * back to their entry, whose ServeTree and KeepTree handle the tree. No lock guards any of this,
 * so a cache must end on its own thread, innermost first.
 */
#include "quorvex_util/util_file_read_cache.h"

#include <cstring>

#include "quorvex_sys/sys_alloc.h"
#include "quorvex_sys/sys_assert.h"
#include "quorvex_util/util_file_beneath.h"
#include "quorvex_util/util_file_read_entry.h"
#include "quorvex_util/util_file_root.h"
#include "quorvex_util/util_file_sys.h"

namespace {
thread_local qvx_CUtilFileReadCache *t_cache = nullptr;
}  // namespace

// qvx_CUtilFileReadCache

qvx_CUtilFileReadCache::qvx_CUtilFileReadCache() noexcept
    : m_outer(t_cache), m_first(nullptr), m_servedFiles(0), m_servedTrees(0) {
  t_cache = this;
}

qvx_CUtilFileReadCache::~qvx_CUtilFileReadCache() {
  QVX_ASSERT(t_cache == this);
  t_cache = m_outer;
  while (m_first) {
    qvx_CUtilFileReadEntry *entry = m_first;
    m_first = entry->m_next;
    // A stream may hold the entry past this point, so its link is cleared rather than left
    // pointing at an entry that may be freed next.
    entry->m_next = nullptr;
    entry->RefRelease();
  }
}

void qvx_CUtilFileReadCache::Seed(const qvx_CUtilStr &path, const char *data, int size) {
  const int cnt = size > 0 ? size : 0;
  // One byte more, so that an empty document has a block too: a read tells its bytes by them.
  char *copy = static_cast<char *>(qvx_SysNewArrayOrThrow(static_cast<std::size_t>(cnt) + 1));
  if (cnt > 0) std::memcpy(copy, data, static_cast<std::size_t>(cnt));
  const bool beneath = qvx_CUtilFileBeneath::Applies(path);
  qvx_CUtilFileReadEntry *entry;
  try {
    entry = new qvx_CUtilFileReadEntry(beneath ? path : qvx_CUtilFileRoot::Resolve(path), beneath,
                                       qvx_CUtilFileIdent(), copy, cnt, qvx_UtilFileNoHandle, 0);
  } catch (...) {
    // The copy has no owner until the entry exists, so a throw from Resolve or new must free it
    // here; afterwards the entry's destructor does.
    qvx_SysDeleteArrayFunc(copy);
    throw;
  }
  entry->m_seeded = true;
  entry->m_next = m_first;
  m_first = entry;
  entry->RefAdd();  // the cache's
}

// qvx_CUtilFileReadEntry

qvx_CUtilFileReadEntry::qvx_CUtilFileReadEntry(const qvx_CUtilStr &sysPath, bool beneath,
                                               const qvx_CUtilFileIdent &ident, char *data, int size,
                                               qvx_CUtilFileSys::Handle handle, unsigned links) noexcept
    : m_sysPath(sysPath),
      m_beneath(beneath),
      m_ident(ident),
      m_data(data),
      m_size(size),
      m_handle(handle),
      m_links(links),
      m_seeded(false),
      m_hasTree(false),
      m_treeKeepPartial(false),
      m_treeFormat(0),
      m_next(nullptr) {}

qvx_CUtilFileReadEntry::~qvx_CUtilFileReadEntry() {
  qvx_SysDeleteArrayFunc(m_data);
  int err = 0;
  if (m_handle != qvx_UtilFileNoHandle) qvx_CUtilFileSys::Close(m_handle, &err);
}

bool qvx_CUtilFileReadEntry::IsStillThere() const {
  // A seed carries an empty identity, so there is nothing to compare with the disk.
  if (m_seeded) return true;
  qvx_CUtilFileIdent now;
  int err = 0;
  if (m_handle == qvx_UtilFileNoHandle) {
    const bool known = m_beneath ? qvx_CUtilFileBeneath::IdentAt(m_sysPath, &now, &err)
                                 : qvx_CUtilFileSys::IdentAt(m_sysPath, &now, &err);
    return known && now == m_ident;
  }
  bool isRegular = false;
  std::int64_t size = 0;
  unsigned links = 0;
  // Through the handle a replaced file still looks intact, but its names tell: read with 1 name,
  // then replaced by a rename, it has 0. The test links > 0 also refuses a file that had no name
  // left when it was read, where 0 == 0 would pass.
  return qvx_CUtilFileSys::GetRegularSize(m_handle, &isRegular, &size, &now, &err, &links) && now == m_ident &&
         links == m_links && links > 0;
}

bool qvx_CUtilFileReadEntry::ServeTree(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &source, bool keepPartial,
                                       int *formatCode, qvx_CUtilPtr<qvx_CUtilSnkChunk> &tree) {
  // An entry keeps one tree, for one source and keepPartial; a reader with another pair shares the
  // bytes but has to read its own tree.
  if (!m_hasTree || m_treeKeepPartial != keepPartial || m_treeSource != source) return false;
  qvx_CUtilFileReadCacheAccess::CountServedTree();
  const qvx_CUtilMsgTap::Heard *heard = m_treeReports.GetData();
  for (int i = 0; i < m_treeReports.GetCnt(); ++i) qvx_CUtilMsgHandler::ReportTo(handler, heard[i].severity, heard[i].msg);
  if (formatCode) *formatCode = m_treeFormat;
  // May be null: a failed reading that was kept is also answered with true.
  tree = m_tree;
  return true;
}

void qvx_CUtilFileReadEntry::KeepTree(const qvx_CUtilStr &source, bool keepPartial, int formatCode,
                                      const qvx_CUtilPtr<qvx_CUtilSnkChunk> &tree,
                                      qvx_CUtilArray<qvx_CUtilMsgTap::Heard> &heard) noexcept {
  QVX_ASSERT(!m_hasTree);
  m_hasTree = true;
  m_treeSource = source;
  m_treeKeepPartial = keepPartial;
  m_treeFormat = formatCode;
  m_tree = tree.Get();
  // The array cannot be moved out; a copy of counted strings allocates only the block, and the
  // reading that reported is rare (a broken document). Without the copy, no tree is served.
  try {
    m_treeReports = heard;
  } catch (...) {
    m_hasTree = false;
    m_tree = nullptr;
  }
}

// qvx_CUtilFileReadCacheAccess

bool qvx_CUtilFileReadCacheAccess::IsOn() noexcept { return t_cache != nullptr; }

qvx_CUtilFileReadEntry *qvx_CUtilFileReadCacheAccess::Serve(const qvx_CUtilStr &sysPath, bool beneath,
                                                            std::int64_t limit) {
  qvx_CUtilFileReadCache *cache = t_cache;
  if (!cache) return nullptr;
  // Points at the pointer that leads to the entry, m_first or some m_next, so a stale entry is
  // unlinked below without a special case for the head.
  qvx_CUtilFileReadEntry **link = &cache->m_first;
  while (*link && ((*link)->m_sysPath != sysPath || (*link)->m_beneath != beneath)) link = &(*link)->m_next;
  qvx_CUtilFileReadEntry *entry = *link;
  if (!entry) return nullptr;
  if (!entry->IsStillThere()) {
    // Changed, gone or unreachable: the caller reads anew (and reports what it meets).
    *link = entry->m_next;
    entry->m_next = nullptr;
    entry->RefRelease();
    return nullptr;
  }
  // Too large for this caller only: the entry stays in the list for one with a higher limit, and
  // nothing is counted.
  if (entry->m_size > limit) return nullptr;
  ++cache->m_servedFiles;
  entry->RefAdd();
  return entry;
}

qvx_CUtilFileReadEntry *qvx_CUtilFileReadCacheAccess::Keep(const qvx_CUtilStr &sysPath, bool beneath,
                                                           const qvx_CUtilFileIdent &ident, char *data, int size,
                                                           qvx_CUtilFileSys::Handle handle, unsigned links) {
  qvx_CUtilFileReadCache *cache = t_cache;
  // Without a known identity no later check could tell a change, so the read is not kept and data
  // and handle stay the caller's.
  if (!cache || !ident.known) return nullptr;
  qvx_CUtilFileReadEntry *entry = new qvx_CUtilFileReadEntry(sysPath, beneath, ident, data, size, handle, links);
  entry->m_next = cache->m_first;
  cache->m_first = entry;
  entry->RefAdd();  // the cache's
  entry->RefAdd();  // the caller's
  return entry;
}

qvx_CUtilFileReadEntry *qvx_CUtilFileReadCacheAccess::FindByData(const char *data) noexcept {
  qvx_CUtilFileReadCache *cache = t_cache;
  if (!cache || !data) return nullptr;
  // Compares addresses, not content: equal bytes in another block do not match, nor does a block
  // that only an outer cache holds.
  for (qvx_CUtilFileReadEntry *entry = cache->m_first; entry; entry = entry->m_next)
    if (entry->m_data == data) return entry;
  return nullptr;
}

void qvx_CUtilFileReadCacheAccess::CountServedTree() noexcept {
  if (t_cache) ++t_cache->m_servedTrees;
}
