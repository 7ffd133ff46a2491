#include "quorvex_util/util_snk_str_table.h"

#include <climits>
#include <cstring>
#include <new>

#include "quorvex_util/util_snk_hash.h"

namespace {

// The farthest a new string is placed from the slot its hash points at.
constexpr int kMaxProbe = 64;

}  // namespace

qvx_CUtilSnkStrTable::qvx_CUtilSnkStrTable() noexcept : m_seed(qvx_UtilSnkHashSeed()) {}

qvx_CUtilSnkStrTable::~qvx_CUtilSnkStrTable() {}

qvx_CUtilStr qvx_CUtilSnkStrTable::Intern(const char *text, int len, int *entry) {
  *entry = -1;
  if (len <= 0) return qvx_CUtilStr();
  const int cnt = m_entries.GetCnt();
  if (2LL * (cnt + 1) > m_slots.cap) Grow();
  const std::uint32_t hash = qvx_UtilSnkHash(text, len, m_seed);
  const std::uint32_t mask = static_cast<std::uint32_t>(m_slots.cap) - 1;
  const Entry *entries = m_entries.GetData();
  std::uint32_t slot = hash & mask;
  int distance = 0;
  for (;; slot = (slot + 1) & mask, ++distance) {
    const std::int32_t at = m_slots.data[slot];
    if (at == 0) break;
    const Entry &known = entries[at - 1];
    if (known.hash == hash && known.str.GetLen() == len &&
        std::memcmp(known.str.GetStr(), text, static_cast<std::size_t>(len)) == 0) {
      *entry = at - 1;
      return known.str;
    }
  }
  qvx_CUtilStr str(text, len);
  if (distance > kMaxProbe) return str;
  m_marks.Reserve(cnt + 1);
  Entry added;
  added.str = str;
  added.hash = hash;
  m_entries.InsertBack(added);
  m_marks.Push(0);
  m_slots.data[slot] = cnt + 1;
  *entry = cnt;
  return str;
}

void qvx_CUtilSnkStrTable::Grow() {
  const long long cap = m_slots.cap ? 2LL * m_slots.cap : 256;
  if (cap > INT_MAX) throw std::bad_alloc();
  qvx_CUtilSnkList<std::int32_t> slots;
  slots.Reserve(static_cast<int>(cap));
  std::memset(slots.data, 0, sizeof(std::int32_t) * static_cast<std::size_t>(slots.cap));
  const std::uint32_t mask = static_cast<std::uint32_t>(slots.cap) - 1;
  const Entry *entries = m_entries.GetData();
  for (int i = 0; i < m_entries.GetCnt(); ++i) {
    std::uint32_t slot = entries[i].hash & mask;
    while (slots.data[slot] != 0) slot = (slot + 1) & mask;
    slots.data[slot] = i + 1;
  }
  // The new block moves into m_slots and the old one into slots, which frees it.
  std::int32_t *const data = m_slots.data;
  const int oldCap = m_slots.cap;
  const bool owned = m_slots.owned;
  m_slots.data = slots.data;
  m_slots.cap = slots.cap;
  m_slots.owned = true;
  slots.data = data;
  slots.cap = oldCap;
  slots.owned = owned;
}
