// Files as streams.
//
// Paths are UTF-8 (converted to UTF-16 for the system on Windows); a relative path is taken
// relative to baseFolder when that is not empty, and the joined path is the stream's name. A
// path that is still relative opens under the calling thread's project root
// (util_file_root.h), or under the working folder when no root is set; while a beneath scope
// lives on the thread it is resolved beneath that root instead, and one that leads out of it is
// refused ("util/stream/util_file.leads_out"; util_file_beneath.h). The stream's name, and so
// every report, keeps the path as it was given. Every failure is reported through the stream's handler, located
// by that path and naming the system's reason ("util/stream/util_file.cannot_open", ...), and
// puts the stream into its failed state. When info is not empty, a note located by info
// follows each such report, to say where the file was asked for. An empty path, or one that
// holds a zero byte, is refused ("util/stream/util_file.bad_path").
//
// qvx_CUtilCachedFile(handler, info, baseFolder, path, openFlags, maxSize): reads a whole
// regular file into memory at construction, so that readers parse it in place
// (GetMemContent). A folder, a device or a pipe is refused. maxSize limits the size; -1 (and
// any other negative value) means the host's limit, qvx_UtilFileMaxSize, which also caps a
// larger maxSize. A larger file is an error and nothing of it is kept: the size is checked
// before reading, and reading stops at the limit, in case the file grows meanwhile. openFlags
// are qvx_UtilFileRead, qvx_UtilFileMustExist and qvx_UtilFileLock: a missing file leaves the
// stream failed, but is reported only with qvx_UtilFileMustExist. With qvx_UtilFileLock the read
// is the first step of a save: it takes the file's advisory lock before reading (a file that
// another save holds is refused, "util/stream/util_file.locked") and keeps it in GetLock, for
// the caller to hand to its save. GetIdent answers the identity of the file read (size,
// modification time, device and inode: util_file_ident.h), for the save to check. Close gives
// the content back (the lock stays with whoever holds it); afterwards reads answer 0 and
// GetMemContent null, as they do on a failed stream. Memory that cannot be had throws
// std::bad_alloc. While a read cache lives on the thread (util_file_read_cache.h), a plain read
// is served from an earlier read of the same file when it is still that file, and a read whole
// is kept for the later ones.
//
// qvx_CUtilDestFile(handler, info, baseFolder, path, rules): writes a file atomically, without
// losing anything of the file it replaces or of anyone's change to it. It creates a temporary
// file exclusively beside the target (links resolved, so that a linked target is replaced where
// it lives; named after the machine and the process, util_file_tmp.h), with the old file's
// permission bits, owner, group and extended attributes, or permissions (under the umask) for
// a new file. Writes are buffered. Close commits only when nothing failed: write out, sync,
// close, check that the target is still the file it was, then rename over it (MoveFileExW with
// MOVEFILE_REPLACE_EXISTING and MOVEFILE_WRITE_THROUGH on Windows) and sync the folder, so that
// the new file, not the old one, is there after a crash of the machine; the target is never
// removed first. A failed sync of the folder is reported with the new content in place
// ("util/stream/util_file.cannot_sync_folder"). Otherwise, and on destruction without Close,
// the temporary file is removed and the target is as it was. On Linux the stream holds the
// target's folder open from the start and does everything there, by name: a folder moved
// meanwhile takes the save with it, and its temporary file is removed from it. The rules
// (util_file_save.h) refuse, each with its own message: a read-only target, one with several
// hard links, metadata that cannot be kept, a target that another save has locked or that has
// changed since the caller read it; a target that did not exist and appears while the stream
// writes is kept. Content that would make the file larger than qvx_UtilFileMaxSize, which no
// read would take back, is not written: Close reports its size and the limit
// ("util/stream/util_file.too_large"). A target that is not a regular file (a folder) is
// refused. The plain constructor is the same with the process's overrides:
// replaceExisting false refuses an existing target.
//
//   qvx_CUtilPtr<qvx_CUtilStream> dest(new qvx_CUtilDestFile(handler, "", "", path, true, -1));
//   dest->Write(data, size);
//   dest->Close();
//
// Tests make these streams fail at chosen points through util_file_faults.h.
#pragma once

#include <cstdint>

#include "quorvex_util/util_api.h"
#include "quorvex_util/util_file_ident.h"
#include "quorvex_util/util_file_lock.h"
#include "quorvex_util/util_file_save.h"
#include "quorvex_util/util_stream.h"
#include "quorvex_util/util_str.h"

constexpr int qvx_UtilFileRead = 2;
constexpr int qvx_UtilFileMustExist = 8;
constexpr int qvx_UtilFileLock = 16;

// The largest file the host reads: 64 MiB. A read holds the whole file in one block and the
// tree read from it takes a few times as much, in the 32-bit process that also holds the
// user's work; 64 MiB stays well inside that address space, and far above any configuration
// or document the editor reads.
constexpr std::int64_t qvx_UtilFileMaxSize = 64LL * 1024 * 1024;

class qvx_CUtilFileReadEntry;

class QVX_UTIL_API qvx_CUtilCachedFile : public qvx_CUtilStream {
 public:
  qvx_CUtilCachedFile(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, const qvx_CUtilStr &baseFolder,
                      const qvx_CUtilStr &path, int openFlags, std::int64_t maxSize);
  ~qvx_CUtilCachedFile() override;

  int Read(void *buf, int size) override;
  bool Close() override;
  const char *GetMemContent(int *size) override;

  // The file read; not known when nothing was read.
  const qvx_CUtilFileIdent &GetIdent() const noexcept { return m_ident; }
  // The lock taken with qvx_UtilFileLock; null without it or when the read failed.
  qvx_CUtilFileLock *GetLock() const noexcept { return m_lock.Get(); }

 private:
  void Load(const qvx_CUtilStr &info, int openFlags, std::int64_t limit);
  void FreeData() noexcept;

  char *m_data;
  int m_size;
  int m_readPos;
  bool m_closed;
  qvx_CUtilFileIdent m_ident;
  qvx_CUtilPtr<qvx_CUtilFileLock> m_lock;
  // The read cache's entry that owns m_data (one reference), or null when the stream owns it.
  qvx_CUtilFileReadEntry *m_cached;
};

class QVX_UTIL_API qvx_CUtilDestFile : public qvx_CUtilStream {
 public:
  qvx_CUtilDestFile(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, const qvx_CUtilStr &baseFolder,
                    const qvx_CUtilStr &path, bool replaceExisting, int permissions);
  qvx_CUtilDestFile(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, const qvx_CUtilStr &baseFolder,
                    const qvx_CUtilStr &path, const qvx_CUtilSaveRules &rules);
  ~qvx_CUtilDestFile() override;

  bool Write(const void *buf, int size) override;
  bool Close() override;

 private:
  void Open(const qvx_CUtilSaveRules &rules);
  // Whether the target is still the file it was when the stream opened (or the caller read).
  bool CheckUnchanged();
  bool WriteOut(const char *data, int size);
  bool Commit();
  // Reports a failure of the file and puts the stream into its failed state; answers false.
  bool Fail(const char *ident, const char *text, const qvx_CUtilStr &reason);
  // Closes the temporary file, if open, and removes it, if it exists.
  void Discard(bool report);
  void CloseFolder() noexcept;

  qvx_CUtilStr m_info;
  // Where the file lives (the stream's name with links resolved), and the temporary file
  // beside it while one exists, in its slot of the list of those in flight. Beneath the project
  // root (util_file_beneath.h), and on Linux for every path whose folder opens, both are names in
  // the target's folder, which the stream holds open (m_folder) until it is done.
  std::intptr_t m_folder;
  qvx_CUtilStr m_target;
  qvx_CUtilStr m_tmpPath;
  int m_tmpSlot;
  std::intptr_t m_handle;
  char *m_buf;
  int m_bufLen;
  // Bytes given to Write so far; past qvx_UtilFileMaxSize nothing more goes to the disk.
  std::int64_t m_size;
  bool m_replaceExisting;
  bool m_closed;
  // The target when the stream opened: whether it existed, its attributes (for the replace on
  // Windows), and the identity it must still have just before the replace.
  bool m_hadOld;
  unsigned m_oldMode;
  qvx_CUtilFileIdent m_expected;
  qvx_CUtilPtr<qvx_CUtilFileLock> m_lock;
};
