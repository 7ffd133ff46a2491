// qvx_CUtilSnkList<T>: the value lists inside snk chunks and fields, and the readers' scratch
// stacks. Internal to quorvex_util.
//
// T must be trivially copyable (ints, doubles, positions, plain pointers): elements move with
// memcpy and are never constructed or destroyed. A list either owns its block (allocated through
// qvx_SysNewArrayFunc, doubling as it grows) or points into room that its owner made for it,
// for example the bytes after a field that was allocated together with its first values; it
// takes a block of its own the first time it outgrows that room. Push and Reserve throw
// std::bad_alloc when the block cannot be allocated or its size would overflow, leaving the
// list as it was.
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

  qvx_CUtilSnkList() noexcept : data(nullptr), cnt(0), cap(0), owned(false) {}
  ~qvx_CUtilSnkList() {
    if (owned) qvx_SysDeleteArrayFunc(data);
  }
  qvx_CUtilSnkList(const qvx_CUtilSnkList &) = delete;
  qvx_CUtilSnkList &operator=(const qvx_CUtilSnkList &) = delete;

  // Points the (empty, unowned) list at room for cap elements that its owner keeps alive.
  void UseRoom(T *room, int roomCap) noexcept {
    data = room;
    cnt = 0;
    cap = roomCap;
    owned = false;
  }

  // Makes room for at least need elements in all.
  void Reserve(int need) {
    if (need <= cap) return;
    long long grown = cap < 4 ? 4 : 2LL * cap;
    if (grown < need) grown = need;
    if (grown > INT_MAX) grown = INT_MAX;
    if (static_cast<unsigned long long>(grown) > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    T *block = static_cast<T *>(qvx_SysNewArrayOrThrow(sizeof(T) * static_cast<std::size_t>(grown)));
    if (cnt) std::memcpy(block, data, sizeof(T) * static_cast<std::size_t>(cnt));
    if (owned) qvx_SysDeleteArrayFunc(data);
    data = block;
    cap = static_cast<int>(grown);
    owned = true;
  }

  void Push(const T &val) {
    if (cnt == cap) {
      if (cnt == INT_MAX) throw std::bad_alloc();
      Reserve(cnt + 1);
    }
    data[cnt++] = val;
  }

  T *data;
  int cnt;
  int cap;
  bool owned;
};
