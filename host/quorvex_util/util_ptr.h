// Counted objects.
//
// qvx_CUtilPtrBase: the base of every counted object. The count starts at 0; a new object
// reaches its first owner through a qvx_CUtilPtr, which makes it 1. When the last reference goes,
// RefCntGotDownToZero runs; by default it destroys the object through its virtual destructor.
// Releasing a count that is already 0 is a misuse (checked by QVX_ASSERT).
// Copying a counted object starts the copy's count at 0 and assignment keeps the target's count:
// references belong to an object, not to its value.
//
// Threads: the count and the process's live count are atomic, so references to one object may
// be added and dropped on several threads, and the last one destroys it on whichever thread
// drops it. The object itself is not made safe by that: what a class does beyond counting is
// used on one thread at a time unless the class says otherwise.
//
// Counted objects are allocated through the class-level operators below, which forward to the
// host's allocation pointers from whichever library runs them, so that an object made in a
// module can be freed by the host and the other way round. The nothrow form answers null; its
// matching delete gives the memory back when a constructor throws under it.
//
// qvx_CUtilPtr<T>: the counted pointer; null by default, copies add a reference.
//
//   qvx_CUtilPtr<qvx_CUtilMsgHandler> handler(new qvx_CUtilMsgHandler);  // count 1
//   qvx_CUtilPtr<qvx_CUtilMsgHandler> other = handler;                   // count 2
#pragma once

#include <atomic>
#include <cstddef>
#include <new>

#include "quorvex_sys/sys_assert.h"
#include "quorvex_util/util_api.h"

class QVX_UTIL_API qvx_CUtilPtrBase {
 public:
  qvx_CUtilPtrBase() noexcept;
  qvx_CUtilPtrBase(const qvx_CUtilPtrBase &other) noexcept;
  qvx_CUtilPtrBase &operator=(const qvx_CUtilPtrBase &) noexcept { return *this; }
  virtual ~qvx_CUtilPtrBase();
  virtual void RefCntGotDownToZero();

  int GetRefCnt() const noexcept { return m_refCnt.load(std::memory_order_relaxed); }
  void RefAdd() noexcept { m_refCnt.fetch_add(1, std::memory_order_relaxed); }
  // Acquire and release: what other threads did to the object before they dropped their
  // references is seen by the thread that destroys it.
  void RefRelease() noexcept {
    const int before = m_refCnt.fetch_sub(1, std::memory_order_acq_rel);
    QVX_ASSERT(before > 0);
    if (before == 1) RefCntGotDownToZero();
  }

  static void RefAddOf(qvx_CUtilPtrBase *obj) noexcept {
    if (obj) obj->RefAdd();
  }
  static void RefReleaseOf(qvx_CUtilPtrBase *obj) noexcept {
    if (obj) obj->RefRelease();
  }
  // Adds a reference to add, then drops one of release: safe when both are the same object.
  static void RefAddReleaseOf(qvx_CUtilPtrBase *add, qvx_CUtilPtrBase *release) noexcept {
    RefAddOf(add);
    RefReleaseOf(release);
  }

  // The number of counted objects alive in the process, for leak checks.
  static int GetLiveCnt() noexcept;

  static void *operator new(std::size_t size);
  static void *operator new(std::size_t size, const std::nothrow_t &) noexcept;
  static void operator delete(void *mem) noexcept;
  static void operator delete(void *mem, const std::nothrow_t &) noexcept;
  static void *operator new[](std::size_t size);
  static void *operator new[](std::size_t size, const std::nothrow_t &) noexcept;
  static void operator delete[](void *mem) noexcept;
  static void operator delete[](void *mem, const std::nothrow_t &) noexcept;

 private:
  std::atomic<int> m_refCnt;
};

template <class T>
class qvx_CUtilPtr {
 public:
  qvx_CUtilPtr() noexcept : m_ptr(nullptr) {}
  qvx_CUtilPtr(std::nullptr_t) noexcept : m_ptr(nullptr) {}
  qvx_CUtilPtr(T *ptr) noexcept : m_ptr(ptr) { qvx_CUtilPtrBase::RefAddOf(ptr); }
  qvx_CUtilPtr(const qvx_CUtilPtr &other) noexcept : m_ptr(other.m_ptr) {
    qvx_CUtilPtrBase::RefAddOf(m_ptr);
  }
  qvx_CUtilPtr(qvx_CUtilPtr &&other) noexcept : m_ptr(other.m_ptr) { other.m_ptr = nullptr; }
  template <class U>
  qvx_CUtilPtr(const qvx_CUtilPtr<U> &other) noexcept : m_ptr(other.Get()) {
    qvx_CUtilPtrBase::RefAddOf(m_ptr);
  }
  ~qvx_CUtilPtr() { qvx_CUtilPtrBase::RefReleaseOf(m_ptr); }

  qvx_CUtilPtr &operator=(T *ptr) noexcept {
    qvx_CUtilPtrBase::RefAddReleaseOf(ptr, m_ptr);
    m_ptr = ptr;
    return *this;
  }
  qvx_CUtilPtr &operator=(const qvx_CUtilPtr &other) noexcept { return *this = other.m_ptr; }
  qvx_CUtilPtr &operator=(qvx_CUtilPtr &&other) noexcept {
    if (this != &other) {
      T *old = m_ptr;
      m_ptr = other.m_ptr;
      other.m_ptr = nullptr;
      qvx_CUtilPtrBase::RefReleaseOf(old);
    }
    return *this;
  }
  qvx_CUtilPtr &operator=(std::nullptr_t) noexcept { return *this = static_cast<T *>(nullptr); }

  T *Get() const noexcept { return m_ptr; }
  T *operator->() const noexcept { return m_ptr; }
  T &operator*() const noexcept { return *m_ptr; }
  explicit operator bool() const noexcept { return m_ptr != nullptr; }
  bool IsNull() const noexcept { return m_ptr == nullptr; }

 private:
  T *m_ptr;
};

template <class T, class U>
bool operator==(const qvx_CUtilPtr<T> &a, const qvx_CUtilPtr<U> &b) noexcept {
  return a.Get() == b.Get();
}
template <class T, class U>
bool operator!=(const qvx_CUtilPtr<T> &a, const qvx_CUtilPtr<U> &b) noexcept {
  return a.Get() != b.Get();
}
