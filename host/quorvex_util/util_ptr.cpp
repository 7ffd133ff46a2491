#include "quorvex_util/util_ptr.h"

#include "quorvex_sys/sys_alloc.h"

namespace {

// Every thread makes and destroys counted objects all the time: one shared counter would be a
// cache line that they all fight over. Each thread counts in a stripe of its own (threads past
// the number of stripes share one), and the live count is the sum. An object destroyed on
// another thread than the one that made it moves one count between two stripes, and the sum
// stays right.
constexpr int kStripeCnt = 64;
struct alignas(64) Stripe {
  std::atomic<int> cnt;
};
Stripe g_stripes[kStripeCnt];
std::atomic<unsigned> g_nextStripe{0};
thread_local Stripe *t_stripe = nullptr;

std::atomic<int> &ThreadCnt() noexcept {
  if (!t_stripe) t_stripe = &g_stripes[g_nextStripe.fetch_add(1, std::memory_order_relaxed) % kStripeCnt];
  return t_stripe->cnt;
}

}  // namespace

qvx_CUtilPtrBase::qvx_CUtilPtrBase() noexcept : m_refCnt(0) { ThreadCnt().fetch_add(1, std::memory_order_relaxed); }

qvx_CUtilPtrBase::qvx_CUtilPtrBase(const qvx_CUtilPtrBase &) noexcept : m_refCnt(0) {
  ThreadCnt().fetch_add(1, std::memory_order_relaxed);
}

qvx_CUtilPtrBase::~qvx_CUtilPtrBase() {
  // An object destroyed while references to it remain leaves those references dangling.
  QVX_ASSERT(m_refCnt.load(std::memory_order_relaxed) == 0);
  ThreadCnt().fetch_sub(1, std::memory_order_relaxed);
}

void qvx_CUtilPtrBase::RefCntGotDownToZero() { delete this; }

int qvx_CUtilPtrBase::GetLiveCnt() noexcept {
  int cnt = 0;
  for (const Stripe &stripe : g_stripes) cnt += stripe.cnt.load(std::memory_order_relaxed);
  return cnt;
}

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
