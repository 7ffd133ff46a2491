// Files as streams.
//
// Paths are UTF-8 (converted to UTF-16 for the system on Windows); a relative path is taken
// relative to baseFolder when that is not empty, else to the working folder, and the joined
// path is the stream's name. Every failure is reported through the stream's handler, located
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
// are qvx_UtilFileRead and qvx_UtilFileMustExist: a missing file leaves the stream failed, but
// is reported only with the latter. Close gives the content back; afterwards reads answer 0
// and GetMemContent null, as they do on a failed stream. Memory that cannot be had throws
// std::bad_alloc.
//
// qvx_CUtilDestFile(handler, info, baseFolder, path, replaceExisting, permissions): writes a
// file atomically. It creates a temporary file exclusively, under a unique name beside the
// target (links resolved, so that a linked target is replaced where it lives), with the old
// file's permissions (or permissions, under the umask, when it is not -1 and there is no old
// file). Writes are buffered. Close commits only when nothing failed: write out, sync, close,
// then rename over the target (MoveFileExW with MOVEFILE_REPLACE_EXISTING and
// MOVEFILE_WRITE_THROUGH on Windows); the target is never removed first. Otherwise, and on
// destruction without Close, the temporary file is removed and the target is as it was.
// Without replaceExisting an existing target is an error, also when it appears while the
// stream writes. A target that is not a regular file (a folder) is refused.
//
//   qvx_CUtilPtr<qvx_CUtilStream> dest(new qvx_CUtilDestFile(handler, "", "", path, true, -1));
//   dest->Write(data, size);
//   dest->Close();
//
// Tests make these streams fail at chosen points through util_file_faults.h.
#pragma once

#include <cstdint>

#include "quorvex_util/util_api.h"
#include "quorvex_util/util_stream.h"
#include "quorvex_util/util_str.h"

constexpr int qvx_UtilFileRead = 2;
constexpr int qvx_UtilFileMustExist = 8;

// The largest file the host reads: 64 MiB. A read holds the whole file in one block and the
// tree read from it takes a few times as much, in the 32-bit process that also holds the
// user's work; 64 MiB stays well inside that address space, and far above any configuration
// or document the editor reads.
constexpr std::int64_t qvx_UtilFileMaxSize = 64LL * 1024 * 1024;

class QVX_UTIL_API qvx_CUtilCachedFile : public qvx_CUtilStream {
 public:
  qvx_CUtilCachedFile(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, const qvx_CUtilStr &baseFolder,
                      const qvx_CUtilStr &path, int openFlags, std::int64_t maxSize);
  ~qvx_CUtilCachedFile() override;

  int Read(void *buf, int size) override;
  bool Close() override;
  const char *GetMemContent(int *size) override;

 private:
  void Load(const qvx_CUtilStr &info, int openFlags, std::int64_t limit);
  void FreeData() noexcept;

  char *m_data;
  int m_size;
  int m_readPos;
  bool m_closed;
};

class QVX_UTIL_API qvx_CUtilDestFile : public qvx_CUtilStream {
 public:
  qvx_CUtilDestFile(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, const qvx_CUtilStr &baseFolder,
                    const qvx_CUtilStr &path, bool replaceExisting, int permissions);
  ~qvx_CUtilDestFile() override;

  bool Write(const void *buf, int size) override;
  bool Close() override;

 private:
  void Open(int permissions);
  bool WriteOut(const char *data, int size);
  bool Commit();
  // Reports a failure of the file and puts the stream into its failed state; answers false.
  bool Fail(const char *ident, const char *text, const qvx_CUtilStr &reason);
  // Closes the temporary file, if open, and removes it, if it exists.
  void Discard(bool report);

  qvx_CUtilStr m_info;
  // Where the file lives (the stream's name with links resolved), and the temporary file
  // beside it while one exists.
  qvx_CUtilStr m_target;
  qvx_CUtilStr m_tmpPath;
  std::intptr_t m_handle;
  char *m_buf;
  int m_bufLen;
  bool m_replaceExisting;
  bool m_closed;
};
