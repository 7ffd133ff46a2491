#include "quorvex_util/util_file_lock.h"

#include "quorvex_util/util_file_sys.h"

qvx_CUtilFileLock::qvx_CUtilFileLock(std::intptr_t handle, const qvx_CUtilFileIdent &ident) noexcept
    : m_handle(handle), m_ident(ident) {}

qvx_CUtilFileLock::~qvx_CUtilFileLock() {
  int err = 0;
  qvx_CUtilFileSys::Close(m_handle, &err);
}
