// The system calls behind the host's file streams, one function each, for Linux and Windows;
// internal to quorvex_util (nothing here is exported).
//
// Paths are UTF-8; on Windows they are converted to UTF-16 for the wide calls. Every call
// answers whether it succeeded; on failure *err holds the system's error code (errno or
// GetLastError), which ErrText turns into the system's reason. Sizes are 64-bit. A call that
// must allocate (a path conversion, a link target) throws std::bad_alloc when it cannot.
#pragma once

#include <cstdint>

#include "quorvex_util/util_str.h"

constexpr std::intptr_t qvx_UtilFileNoHandle = -1;

class qvx_CUtilFileSys {
 public:
  // A descriptor on Linux, a HANDLE on Windows; qvx_UtilFileNoHandle is neither.
  typedef std::intptr_t Handle;

  // What is at a path.
  enum Kind { KindMissing, KindRegular, KindOther };
  struct Target {
    Kind kind = KindMissing;
    // Permission bits (Linux) or file attributes (Windows) of a regular file.
    unsigned mode = 0;
  };

  // path itself when it is absolute or base is empty, else base joined with path.
  static qvx_CUtilStr JoinPath(const qvx_CUtilStr &base, const qvx_CUtilStr &path);
  // Where the last part of path starts: just after its last separator, 0 when it has none.
  static int NameStart(const qvx_CUtilStr &path);

  // Opens for reading; a pipe or a device does not block the call.
  static bool OpenRead(const qvx_CUtilStr &path, Handle *handle, int *err);
  // Whether the open file is a regular file, and then its size.
  static bool GetRegularSize(Handle handle, bool *isRegular, std::int64_t *size, int *err);
  // Reads up to size bytes; *got is 0 at the end of the file.
  static bool Read(Handle handle, char *buf, int size, int *got, int *err);
  static bool Close(Handle handle, int *err);
  // Whether err says that the file, or a folder on its path, does not exist.
  static bool IsMissing(int err);
  static bool IsExisting(int err);

  // The path where the file named by path lives: symbolic links of its last part followed, as
  // far as they lead (a link to a missing file answers the missing file).
  static bool ResolveLinks(const qvx_CUtilStr &path, qvx_CUtilStr *resolved, int *err);
  static bool Inspect(const qvx_CUtilStr &path, Target *target, int *err);
  // Creates a new file for writing, failing when anything exists at path; it gets like's mode
  // when like is a regular file, else permissions (-1: the system's default for new files).
  static bool CreateExclusive(const qvx_CUtilStr &path, const Target &like, int permissions, Handle *handle,
                              int *err);
  static bool Write(Handle handle, const char *data, int size, int *err);
  // Makes what was written durable (fsync, FlushFileBuffers).
  static bool Sync(Handle handle, int *err);
  // Moves from over to in one step; without replace an existing to is an error.
  static bool Rename(const qvx_CUtilStr &from, const qvx_CUtilStr &to, bool replace, int *err);
  static bool Remove(const qvx_CUtilStr &path, int *err);

  static qvx_CUtilStr ErrText(int err);
  static unsigned long ProcessId();
};
