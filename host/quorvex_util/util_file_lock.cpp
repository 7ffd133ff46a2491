/*
 * Owns the open handle that carries a lock; Unlock resets it to the no-handle mark, so the
 * destructor closes nothing a second time.
 */
#include "quorvex_util/util_file_lock.h"

#include "quorvex_util/util_file_sys.h"

qvx_CUtilFileLock::qvx_CUtilFileLock(std::intptr_t handle, const qvx_CUtilFileIdent &ident) noexcept
    : m_handle(handle), m_ident(ident) {}

qvx_CUtilFileLock::~qvx_CUtilFileLock() { Unlock(); }

void qvx_CUtilFileLock::Unlock() noexcept {
  if (m_handle == qvx_UtilFileNoHandle) return;
  int err = 0;
  qvx_CUtilFileSys::Close(m_handle, &err);
  m_handle = qvx_UtilFileNoHandle;
}
