// qvx_CUtilFileLock: an exclusive advisory lock on one file (flock on Linux; LockFileEx on
// Windows, on a byte past any end of file, so that it stops other locks and not readers).
//
// A save holds one from the moment it reads the file until it has replaced it, so that of two
// saves of one file at most one goes through: the second finds the file locked and refuses. A
// read made with qvx_UtilFileLock takes it before it reads (qvx_CUtilCachedFile::GetLock) and
// the caller hands it to its save (qvx_CUtilSaveRules::lock); a save given none takes its own.
// Programs that do not lock are caught by the save's identity check instead.
//
// The lock is released when its last reference goes (its handle on the file is closed then).
// Only the host's file streams make one.
#pragma once

#include <cstdint>

#include "quorvex_util/util_api.h"
#include "quorvex_util/util_file_ident.h"
#include "quorvex_util/util_ptr.h"

class QVX_UTIL_API qvx_CUtilFileLock : public qvx_CUtilPtrBase {
 public:
  // Takes over handle, which holds the lock on the file that ident describes.
  qvx_CUtilFileLock(std::intptr_t handle, const qvx_CUtilFileIdent &ident) noexcept;
  ~qvx_CUtilFileLock() override;
  qvx_CUtilFileLock(const qvx_CUtilFileLock &) = delete;
  qvx_CUtilFileLock &operator=(const qvx_CUtilFileLock &) = delete;

  // The file locked, as it was when the lock was taken.
  const qvx_CUtilFileIdent &GetIdent() const noexcept { return m_ident; }
  // Releases the lock now, for whoever holds the object: Windows replaces no file that is open
  // (the save's identity check, just before, still catches a save that comes in between).
  void Unlock() noexcept;

 private:
  std::intptr_t m_handle;
  qvx_CUtilFileIdent m_ident;
};
