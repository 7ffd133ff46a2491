// qvx_CUtilSnkList<T>: the growable arrays inside snk trees, stores and readers. Internal to
// quorvex_util.
//
// T must be trivially copyable (ints, doubles, positions, records, plain pointers): elements
// move with memcpy and are never constructed or destroyed. The block comes from
// qvx_SysNewArrayFunc and doubles as it grows. Push and Reserve throw std::bad_alloc when the
// block cannot be allocated or its size would overflow, leaving the list as it was.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "quorvex_sys/sys_alloc.h"

template <class T>
struct qvx_CUtilSnkList {
  static_assert(std::is_trivially_copyable<T>::value, "snk lists move their elements with memcpy");

  qvx_CUtilSnkList() noexcept : data(nullptr), cnt(0), cap(0) {}
  ~qvx_CUtilSnkList() { qvx_SysDeleteArrayFunc(data); }
  qvx_CUtilSnkList(const qvx_CUtilSnkList &) = delete;
  qvx_CUtilSnkList &operator=(const qvx_CUtilSnkList &) = delete;

  // Makes room for at least need elements in all.
  void Reserve(int need) {
    if (need <= cap) return;
    long long grown = cap < 4 ? 4 : 2LL * cap;
    if (grown < need) grown = need;
    if (grown > INT_MAX) grown = INT_MAX;
    if (static_cast<unsigned long long>(grown) > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    T *block = static_cast<T *>(qvx_SysNewArrayOrThrow(sizeof(T) * static_cast<std::size_t>(grown)));
    if (cnt) std::memcpy(block, data, sizeof(T) * static_cast<std::size_t>(cnt));
    qvx_SysDeleteArrayFunc(data);
    data = block;
    cap = static_cast<int>(grown);
  }

  void Push(const T &val) {
    if (cnt == cap) {
      if (cnt == INT_MAX) throw std::bad_alloc();
      Reserve(cnt + 1);
    }
    data[cnt++] = val;
  }

  void Swap(qvx_CUtilSnkList &other) noexcept {
    T *const otherData = other.data;
    const int otherCnt = other.cnt, otherCap = other.cap;
    other.data = data;
    other.cnt = cnt;
    other.cap = cap;
    data = otherData;
    cnt = otherCnt;
    cap = otherCap;
  }

  // Gives the block back; the list is empty again.
  void Free() noexcept {
    qvx_SysDeleteArrayFunc(data);
    data = nullptr;
    cnt = cap = 0;
  }

  T *data;
  int cnt;
  int cap;
};
