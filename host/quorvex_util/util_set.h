// qvx_CUtilSet<T>: a small set of values in insertion order (T needs operator==). Lookups are
// linear: the sets that pass through the ilks (self-test results) hold a handful of entries.
#pragma once

#include "util/cont/util_array.h"

template <class T>
class qvx_CUtilSet {
 public:
  // Adds val unless it is already there; answers whether it was added.
  bool Insert(const T &val) {
    if (Contains(val)) return false;
    m_items.InsertBack(val);
    return true;
  }
  bool Contains(const T &val) const {
    const T *items = m_items.GetData();
    for (int i = 0; i < m_items.GetCnt(); ++i)
      if (items[i] == val) return true;
    return false;
  }
  int GetCnt() const noexcept { return m_items.GetCnt(); }
  T operator[](int index) const { return m_items[index]; }

 private:
  qvx_CUtilArray<T> m_items;
};
