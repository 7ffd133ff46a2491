// qvx_CUtilArray<T>: a growable array of values held by value in one block.
//
// The block holds `capacity` constructed elements; the first `count` are in use and the rest
// are in the default state. It is allocated through qvx_SysNewArrayFunc and given back through
// qvx_SysDeleteArrayFunc, every element default-constructed when the block is made and
// destroyed when it goes. T must be default-constructible and assignable.
//
// SetCnt(n) never shrinks the block: it doubles the capacity when n does not fit (or takes
// exactly n when doubling is not enough or the capacity is 0), resets the elements that enter or
// leave use to a freshly default-constructed T, and sets the count. SetAllocCnt(n) gives the block
// an exact capacity, never below the count.
//
// operator[] answers a copy and SetAt assigns; both are range-checked and throw
// qvx_CUtilArrayOutOfRange ("util/cont/util_array.idx_out_of_range") for an index below 0 or not
// below the count, leaving the array unchanged. A block that cannot be allocated, or whose size
// would overflow, throws std::bad_alloc, also leaving the array unchanged.
//
//   qvx_CUtilArray<qvx_CUtilStr> names;
//   names.SetCnt(2); names.SetAt(0, "a");  // names[1] is ""
//
// The range error is raised by quorvex_util (the message type lives there), so code that
// instantiates this template links quorvex_util.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <new>

#include "quorvex_sys/sys_alloc.h"
#include "quorvex_util/util_api.h"

// Throws qvx_CUtilArrayOutOfRange for function `func` of an array of `cnt` elements.
[[noreturn]] QVX_UTIL_API void qvx_UtilArrayThrowOutOfRange(const char *func, int cnt, int index);

template <class T>
class qvx_CUtilArray {
 public:
  qvx_CUtilArray() noexcept : m_data(nullptr), m_cap(0), m_cnt(0) {}
  ~qvx_CUtilArray() { FreeBlock(m_data, m_cap); }

  // A copy holds the elements in use, in a block of exactly that size.
  qvx_CUtilArray(const qvx_CUtilArray &other) : m_data(nullptr), m_cap(0), m_cnt(0) {
    SetAllocCnt(other.m_cnt);
    for (int i = 0; i < other.m_cnt; ++i) m_data[i] = other.m_data[i];
    m_cnt = other.m_cnt;
  }
  qvx_CUtilArray &operator=(const qvx_CUtilArray &other) {
    if (this != &other) {
      qvx_CUtilArray copy(other);
      Swap(copy);
    }
    return *this;
  }

  int GetCnt() const noexcept { return m_cnt; }
  int GetAllocCnt() const noexcept { return m_cap; }

  T operator[](int index) const {
    if (index < 0 || index >= m_cnt) qvx_UtilArrayThrowOutOfRange("operator[]", m_cnt, index);
    return m_data[index];
  }

  void SetAt(int index, const T &val) {
    if (index < 0 || index >= m_cnt) qvx_UtilArrayThrowOutOfRange("SetAt", m_cnt, index);
    m_data[index] = val;
  }

  void SetCnt(int cnt) {
    if (cnt < 0) cnt = 0;
    if (m_cap < cnt) {
      const long long doubled = 2LL * m_cap;
      SetAllocCnt(static_cast<int>(doubled > cnt ? (doubled > INT_MAX ? INT_MAX : doubled) : cnt));
    }
    const int from = cnt < m_cnt ? cnt : m_cnt;
    const int to = cnt < m_cnt ? m_cnt : cnt;
    for (int i = from; i < to; ++i) m_data[i] = T();
    m_cnt = cnt;
  }

  void SetAllocCnt(int cnt) {
    const int cap = cnt > m_cnt ? cnt : m_cnt;
    if (cap == m_cap) return;
    Block block(cap);
    for (int i = 0; i < m_cnt; ++i) block.data[i] = m_data[i];
    FreeBlock(m_data, m_cap);
    m_data = block.Release();
    m_cap = cap;
  }

  // Appends one element, growing as SetCnt does.
  void InsertBack(const T &val) {
    if (m_cnt == INT_MAX) throw std::bad_alloc();
    SetCnt(m_cnt + 1);
    m_data[m_cnt - 1] = val;
  }

  // The elements in use, for reading without copies; null when the array has no block.
  const T *GetData() const noexcept { return m_data; }

 private:
  // A block of default-constructed elements that gives itself back unless released, so that
  // an exception during a copy leaves nothing behind.
  struct Block {
    explicit Block(int cap) : data(MakeBlock(cap)), cap(cap) {}
    ~Block() { FreeBlock(data, cap); }
    T *Release() noexcept {
      T *taken = data;
      data = nullptr;
      cap = 0;
      return taken;
    }
    T *data;
    int cap;
  };

  static T *MakeBlock(int cap) {
    if (cap <= 0) return nullptr;
    if (static_cast<std::size_t>(cap) > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    T *data = static_cast<T *>(qvx_SysNewArrayOrThrow(sizeof(T) * static_cast<std::size_t>(cap)));
    int made = 0;
    try {
      for (; made < cap; ++made) ::new (static_cast<void *>(data + made)) T();
    } catch (...) {
      while (made > 0) data[--made].~T();
      qvx_SysDeleteArrayFunc(data);
      throw;
    }
    return data;
  }

  static void FreeBlock(T *data, int cap) noexcept {
    if (!data) return;
    for (int i = 0; i < cap; ++i) data[i].~T();
    qvx_SysDeleteArrayFunc(data);
  }

  void Swap(qvx_CUtilArray &other) noexcept {
    T *data = m_data;
    m_data = other.m_data;
    other.m_data = data;
    int cap = m_cap;
    m_cap = other.m_cap;
    other.m_cap = cap;
    int cnt = m_cnt;
    m_cnt = other.m_cnt;
    other.m_cnt = cnt;
  }

  T *m_data;
  int m_cap;
  int m_cnt;
};
