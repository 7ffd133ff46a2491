// qvx_CUtilPtrArray<T>: an ordered array of counted references. InsertBack takes a reference,
// FetchAt hands out a plain pointer (the array keeps its reference), and destruction or RemoveAll
// drops every reference, first to last. Null entries are allowed. An index out of range throws
// qvx_CUtilArrayOutOfRange, like qvx_CUtilArray.
//
//   qvx_CUtilPtrArray<qvx_CGuiInterfIlk> ilks;
//   ilks.InsertBack(ilk);  // ilk's count + 1
#pragma once

#include "quorvex_util/util_api.h"
#include "quorvex_util/util_ptr.h"

class QVX_UTIL_API qvx_CUtilPtrArrayBase {
 public:
  qvx_CUtilPtrArrayBase() noexcept : m_items(nullptr), m_cnt(0), m_cap(0) {}
  ~qvx_CUtilPtrArrayBase();
  qvx_CUtilPtrArrayBase(const qvx_CUtilPtrArrayBase &) = delete;
  qvx_CUtilPtrArrayBase &operator=(const qvx_CUtilPtrArrayBase &) = delete;

  int GetCnt() const noexcept { return m_cnt; }
  void RemoveAll() noexcept;

 protected:
  // Throws std::bad_alloc when the array cannot grow; no reference is taken then.
  void InsertBackBase(qvx_CUtilPtrBase *obj);
  qvx_CUtilPtrBase *FetchAtBase(int index) const;

 private:
  qvx_CUtilPtrBase **m_items;
  int m_cnt;
  int m_cap;
};

template <class T>
class qvx_CUtilPtrArray : public qvx_CUtilPtrArrayBase {
 public:
  void InsertBack(T *obj) { InsertBackBase(obj); }
  void InsertBack(const qvx_CUtilPtr<T> &obj) { InsertBackBase(obj.Get()); }
  T *FetchAt(int index) const { return static_cast<T *>(FetchAtBase(index)); }
};
