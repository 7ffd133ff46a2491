#include "quorvex_util/util_ptr.h"

#include "quorvex_sys/sys_alloc.h"

namespace {
int g_liveCnt = 0;
}

qvx_CUtilPtrBase::qvx_CUtilPtrBase() noexcept : m_refCnt(0) { ++g_liveCnt; }

qvx_CUtilPtrBase::qvx_CUtilPtrBase(const qvx_CUtilPtrBase &) noexcept : m_refCnt(0) { ++g_liveCnt; }

qvx_CUtilPtrBase::~qvx_CUtilPtrBase() {
  // An object destroyed while references to it remain leaves those references dangling.
  QVX_ASSERT(m_refCnt == 0);
  --g_liveCnt;
}

void qvx_CUtilPtrBase::RefCntGotDownToZero() { delete this; }

int qvx_CUtilPtrBase::GetLiveCnt() noexcept { return g_liveCnt; }

void *qvx_CUtilPtrBase::operator new(std::size_t size) { return qvx_SysNewOrThrow(size); }

void *qvx_CUtilPtrBase::operator new(std::size_t size, const std::nothrow_t &) noexcept {
  return qvx_SysNewFunc(size);
}

void qvx_CUtilPtrBase::operator delete(void *mem) noexcept { qvx_SysDeleteFunc(mem); }

void qvx_CUtilPtrBase::operator delete(void *mem, const std::nothrow_t &) noexcept {
  qvx_SysDeleteFunc(mem);
}

void *qvx_CUtilPtrBase::operator new[](std::size_t size) { return qvx_SysNewArrayOrThrow(size); }

void *qvx_CUtilPtrBase::operator new[](std::size_t size, const std::nothrow_t &) noexcept {
  return qvx_SysNewArrayFunc(size);
}

void qvx_CUtilPtrBase::operator delete[](void *mem) noexcept { qvx_SysDeleteArrayFunc(mem); }

void qvx_CUtilPtrBase::operator delete[](void *mem, const std::nothrow_t &) noexcept {
  qvx_SysDeleteArrayFunc(mem);
}
