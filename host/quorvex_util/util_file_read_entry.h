// qvx_CUtilFileReadEntry: one file read whole under a qvx_CUtilFileReadCache, and the snk tree
// read from its bytes. Internal to quorvex_util: the cached file (util_file.cpp) serves and keeps
// reads through qvx_CUtilFileReadCacheAccess, and the snk reading (util_snk_work.cpp) serves and
// keeps trees.
//
// A counted object: the cache holds one reference, and each stream that was served the bytes
// (or read them first) holds one, so the bytes stay while a stream shows them.
//
// Where a handle kept open tells what became of the path (qvx_CUtilFileSys::HandleSeesNames),
// the entry keeps the first read's handle, and a later read checks the file through it: the same
// identity, size and modification time, and as many names as when it was read. That asks the
// system less than a lookup of the path, and a cache serves up to one read per kind of a family.
// A file moved away and another put at its path in the moment between two kinds' reads goes
// unseen that way; a save, which replaces the file by a rename over it, does not.
#pragma once

#include <cstdint>

#include "quorvex_util/util_file_ident.h"
#include "quorvex_util/util_file_sys.h"
#include "quorvex_util/util_msg_handler.h"
#include "quorvex_util/util_msg_tap.h"
#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_snk_chunk.h"
#include "quorvex_util/util_str.h"

class qvx_CUtilFileReadEntry : public qvx_CUtilPtrBase {
 public:
  // Takes data, a block of the host's array allocation, and handle (qvx_UtilFileNoHandle for
  // none) of a file that had links names when it was read, and frees and closes them when it goes.
  // beneath: sysPath is a path beneath the project root (util_file_beneath.h), read so.
  qvx_CUtilFileReadEntry(const qvx_CUtilStr &sysPath, bool beneath, const qvx_CUtilFileIdent &ident, char *data,
                         int size, qvx_CUtilFileSys::Handle handle, unsigned links) noexcept;
  ~qvx_CUtilFileReadEntry() override;
  qvx_CUtilFileReadEntry(const qvx_CUtilFileReadEntry &) = delete;
  qvx_CUtilFileReadEntry &operator=(const qvx_CUtilFileReadEntry &) = delete;

  const qvx_CUtilFileIdent &GetIdent() const noexcept { return m_ident; }
  char *GetData() const noexcept { return m_data; }
  int GetSize() const noexcept { return m_size; }

  // The tree kept for source and keepPartial: replays its reports through handler, stores the
  // format through formatCode (when not null) and answers true; false when none is kept for them.
  bool ServeTree(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &source, bool keepPartial, int *formatCode,
                 qvx_CUtilPtr<qvx_CUtilSnkChunk> &tree);
  // Whether the file that was read is still at its path, unchanged.
  bool IsStillThere() const;
  // Whether a tree may still be kept (one per entry).
  bool CanKeepTree() const noexcept { return !m_hasTree; }
  // Keeps tree (null for a read that failed) and what its reading reported, taking heard.
  void KeepTree(const qvx_CUtilStr &source, bool keepPartial, int formatCode, const qvx_CUtilPtr<qvx_CUtilSnkChunk> &tree,
                qvx_CUtilArray<qvx_CUtilMsgTap::Heard> &heard) noexcept;

 private:
  friend class qvx_CUtilFileReadCache;
  friend struct qvx_CUtilFileReadCacheAccess;

  qvx_CUtilStr m_sysPath;
  bool m_beneath;
  qvx_CUtilFileIdent m_ident;
  char *m_data;
  int m_size;
  qvx_CUtilFileSys::Handle m_handle;
  unsigned m_links;
  bool m_seeded;  // bytes a caller gave (qvx_CUtilFileReadCache::Seed), not read from a file

  bool m_hasTree;
  qvx_CUtilStr m_treeSource;
  bool m_treeKeepPartial;
  int m_treeFormat;
  qvx_CUtilPtr<qvx_CUtilSnkChunk> m_tree;
  qvx_CUtilArray<qvx_CUtilMsgTap::Heard> m_treeReports;

  qvx_CUtilFileReadEntry *m_next;  // in the cache's list
};

// The calling thread's cache at work. Every function answers nothing (null, false) when no cache
// lives on the thread.
struct qvx_CUtilFileReadCacheAccess {
  static bool IsOn() noexcept;
  // The entry of sysPath, read beneath the root or not as beneath says, with a reference for the
  // caller, when the file there is still the one that was read and fits limit; a stale entry is
  // dropped. Counts a served file.
  static qvx_CUtilFileReadEntry *Serve(const qvx_CUtilStr &sysPath, bool beneath, std::int64_t limit);
  // A new entry for the file just read whole (data, a host array block, and handle, its open
  // handle or qvx_UtilFileNoHandle, both taken only when the answer is not null), with a
  // reference for the caller. Throws std::bad_alloc, nothing then taken.
  static qvx_CUtilFileReadEntry *Keep(const qvx_CUtilStr &sysPath, bool beneath, const qvx_CUtilFileIdent &ident,
                                      char *data, int size, qvx_CUtilFileSys::Handle handle, unsigned links);
  // The entry of the thread's cache whose bytes are at data, or null.
  static qvx_CUtilFileReadEntry *FindByData(const char *data) noexcept;
  static void CountServedTree() noexcept;
};
