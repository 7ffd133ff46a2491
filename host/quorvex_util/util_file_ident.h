// qvx_CUtilFileIdent: which file a path named, and in which state, when it was read: its size,
// its last modification to the nanosecond, and the file itself (device and inode on Linux; on
// Windows the volume's serial number, the file index and the last-write time). A save compares
// the file at its path with the identity its caller read, just before it replaces the file, so
// that a change that another program made meanwhile is not written over (util_file_save.h).
//
// A read hands one out (qvx_CUtilCachedFile::GetIdent); a server keeps it between a client's
// read and its save. The value is plain data: copy it, store it, compare it.
// qvx_UtilFileIdentAt asks what is at a path now, without reading it, as a save will see it.
//
//   qvx_CUtilFileIdent ident = file->GetIdent();   // after the read
//   rules.expected = ident;                        // the save refuses if the file is not that one
#pragma once

#include <cstdint>

#include "quorvex_util/util_api.h"
#include "quorvex_util/util_str.h"

struct qvx_CUtilFileIdent {
  // False for "no file": nothing was read, or nothing was there.
  bool known = false;
  std::int64_t size = 0;
  std::int64_t modSec = 0;
  std::int32_t modNsec = 0;
  std::uint64_t device = 0;
  std::uint64_t file = 0;

  bool operator==(const qvx_CUtilFileIdent &other) const noexcept {
    return known == other.known && size == other.size && modSec == other.modSec && modNsec == other.modNsec &&
           device == other.device && file == other.file;
  }
  bool operator!=(const qvx_CUtilFileIdent &other) const noexcept { return !(*this == other); }
};

// The identity of the file at path now (links followed; a relative path lies under the calling
// thread's project root, beneath it while a beneath scope lives: util_file_beneath.h); one that
// is not known when nothing is there, the path leads out of the root, or the system cannot tell.
QVX_UTIL_API qvx_CUtilFileIdent qvx_UtilFileIdentAt(const qvx_CUtilStr &path);
