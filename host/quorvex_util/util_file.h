// Files as streams.
//
// Paths are UTF-8 (converted to UTF-16 for the system on Windows); a relative path is taken
// relative to baseFolder when that is not empty, else to the working folder. Every failure is
// reported through the stream's handler with the path and the system's reason, and puts the
// stream into its failed state.
//
// qvx_CUtilCachedFile(handler, info, baseFolder, path, openFlags, maxSize): reads a whole
// regular file into memory at construction, so that readers parse it in place
// (GetMemContent). A folder or a device is refused. maxSize limits the size (-1: the host's
// limit, qvx_UtilFileMaxSize); a larger file is an error and nothing of it is read. openFlags
// are qvx_UtilFileRead and qvx_UtilFileMustExist (a missing file is reported only with the
// latter). info locates the request in reports.
//
// qvx_CUtilDestFile(handler, info, baseFolder, path, replaceExisting, permissions): writes a
// file atomically. It creates a temporary file exclusively, under a unique name beside the
// target (links resolved), with the old file's permissions (or permissions, when it is not -1
// and there is no old file). Close commits only when nothing failed: write, flush, sync, close,
// then rename over the target (MoveFileExW with MOVEFILE_REPLACE_EXISTING and
// MOVEFILE_WRITE_THROUGH on Windows). Otherwise, and on destruction without Close, the
// temporary file is removed and the target is as it was. Without replaceExisting an existing
// target is an error.
//
//   qvx_CUtilPtr<qvx_CUtilStream> dest(new qvx_CUtilDestFile(handler, "", "", path, true, -1));
//   dest->Write(data, size);
//   dest->Close();
#pragma once

#include <cstdint>

#include "quorvex_util/util_api.h"
#include "quorvex_util/util_stream.h"
#include "quorvex_util/util_str.h"

constexpr int qvx_UtilFileRead = 2;
constexpr int qvx_UtilFileMustExist = 8;

// The largest file the host reads: 256 MiB.
constexpr std::int64_t qvx_UtilFileMaxSize = 256LL * 1024 * 1024;

class QVX_UTIL_API qvx_CUtilCachedFile : public qvx_CUtilStream {
 public:
  qvx_CUtilCachedFile(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, const qvx_CUtilStr &baseFolder,
                      const qvx_CUtilStr &path, int openFlags, std::int64_t maxSize);
  ~qvx_CUtilCachedFile() override;

  int Read(void *buf, int size) override;
  bool Close() override;
  const char *GetMemContent(int *size) override;

 private:
  char *m_data;
  int m_size;
  int m_readPos;
};

class QVX_UTIL_API qvx_CUtilDestFile : public qvx_CUtilStream {
 public:
  qvx_CUtilDestFile(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, const qvx_CUtilStr &baseFolder,
                    const qvx_CUtilStr &path, bool replaceExisting, int permissions);
  ~qvx_CUtilDestFile() override;

  bool Write(const void *buf, int size) override;
  bool Close() override;

 private:
  struct Impl;
  Impl *m_impl;
};
