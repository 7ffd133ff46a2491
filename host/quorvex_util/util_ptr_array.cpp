/*
 * Holds counted references as base pointers in one block that doubles when full; the typed
 * template on top only casts. Null entries pass through, since the static reference helpers skip
 * them.
 */
#include "quorvex_util/util_ptr_array.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "quorvex_sys/sys_alloc.h"
#include "util/cont/util_array.h"

qvx_CUtilPtrArrayBase::~qvx_CUtilPtrArrayBase() { RemoveAll(); }

void qvx_CUtilPtrArrayBase::RemoveAll() noexcept {
  // The block leaves the array before anything is released, so that a destructor that reaches
  // this array sees it empty and consistent.
  qvx_CUtilPtrBase **items = m_items;
  const int cnt = m_cnt;
  m_items = nullptr;
  m_cnt = 0;
  m_cap = 0;
  for (int i = 0; i < cnt; ++i) qvx_CUtilPtrBase::RefReleaseOf(items[i]);
  qvx_SysDeleteArrayFunc(items);
}

void qvx_CUtilPtrArrayBase::InsertBackBase(qvx_CUtilPtrBase *obj) {
  if (m_cnt == m_cap) {
    // Tested before anything changes: the doubled capacity must fit an int and its size in bytes a
    // size_t.
    if (m_cap > INT_MAX / 2 - 1 || static_cast<std::size_t>(m_cap) * 2 + 8 > SIZE_MAX / sizeof(m_items[0]))
      throw std::bad_alloc();
    // Capacities run 8, 16, 32, so the ninth insert moves 8 pointers into a block of 16.
    const int cap = m_cap ? m_cap * 2 : 8;
    qvx_CUtilPtrBase **items = static_cast<qvx_CUtilPtrBase **>(
        qvx_SysNewArrayOrThrow(sizeof(m_items[0]) * static_cast<std::size_t>(cap)));
    // The references move along with the raw pointers, so no count changes.
    if (m_cnt) std::memcpy(items, m_items, sizeof(m_items[0]) * static_cast<std::size_t>(m_cnt));
    qvx_SysDeleteArrayFunc(m_items);
    m_items = items;
    m_cap = cap;
  }
  // Growth, which may throw, is over by now.
  qvx_CUtilPtrBase::RefAddOf(obj);
  m_items[m_cnt++] = obj;
}

qvx_CUtilPtrBase *qvx_CUtilPtrArrayBase::FetchAtBase(int index) const {
  if (index < 0 || index >= m_cnt) qvx_UtilArrayThrowOutOfRange("FetchAt", m_cnt, index);
  return m_items[index];
}
