// qvx_CUtilFileReadCache: the reads of one detection, shared by every kind that asks for the
// same file. Kinds of one family match the same files (three material kinds all take "*.mat"),
// and each reads the document anew: while a cache lives, the later reads are served from the
// first.
//
// A scope object of one thread, made by the host around one detection of its root ilk (never by
// a module, which sees nothing of it). While it lives on a thread, a qvx_CUtilCachedFile opened
// there for a plain read (no lock) of a file that an earlier stream of the same scope read whole
// (a plain read, or one that took the file's lock: a save's read, which the detection after it
// then shares) is served from that read, provided the file is still the one that was read: its identity
// (device and inode; on Windows the volume and the file index), its size and its modification
// time are checked again at every open, through the first read's handle where that tells a
// removal or a replacement (util_file_read_entry.h), else at its path under the thread's root,
// so a file changed meanwhile is read anew. The open and read fault points (util_file_faults.h) are passed as by any read. A
// read that failed is not kept: the next one tries again and reports for itself.
//
// The snk tree that qvx_CUtilSnkWork reads from such a stream is kept as well, with a copy of
// every report its reading made; a later read of the same content, under the same name and with
// the same keepPartial, answers the same tree and first replays those reports through its own
// handler, so that the silent evaluation that asks sees exactly what the first one saw (a
// broken document is an error to every kind that reads it). Detection only reads the tree; a
// caller that changes a tree it was served would change it for the later kinds too.
//
// Seed(path, data, size) makes the cache serve a copy of those bytes to the plain reads of path
// (taken as a read takes it: beneath the root while a beneath scope lives, else resolved against
// the thread's root), as though the file held them, whether a file is there or not: a document
// about to be written is detected as it will read, before anything is at its path. A seeded
// entry is never stale. The latest entry of a path serves: a later seed, or a read that takes
// the lock, which reads the disk and is kept as any such read is. Throws std::bad_alloc.
//
// The cache holds the bytes and trees it kept until it goes; a stream or tree handed out keeps
// its own reference and may outlive it. Caches nest; the innermost serves. Not copyable.
//
//   qvx_CUtilFileReadCache cache;            // one detection of the root
//   root->DetectByPath(path);                 // the kinds that match read the file once
#pragma once

#include "quorvex_util/util_api.h"
#include "quorvex_util/util_str.h"

class qvx_CUtilFileReadEntry;
struct qvx_CUtilFileReadCacheAccess;

class QVX_UTIL_API qvx_CUtilFileReadCache {
 public:
  qvx_CUtilFileReadCache() noexcept;
  ~qvx_CUtilFileReadCache();
  qvx_CUtilFileReadCache(const qvx_CUtilFileReadCache &) = delete;
  qvx_CUtilFileReadCache &operator=(const qvx_CUtilFileReadCache &) = delete;

  // Reads served so far: files whose bytes came from the cache, and snk trees.
  int GetServedFileCnt() const noexcept { return m_servedFiles; }
  int GetServedTreeCnt() const noexcept { return m_servedTrees; }

  void Seed(const qvx_CUtilStr &path, const char *data, int size);

 private:
  friend struct qvx_CUtilFileReadCacheAccess;

  qvx_CUtilFileReadCache *m_outer;
  qvx_CUtilFileReadEntry *m_first;  // one reference each, linked through the entries
  int m_servedFiles;
  int m_servedTrees;
};
