/*
 * Numbers texts through a hash table with linear probing. Intern grows the slots if needed, hashes
 * the text and walks to a match or a free slot; Add then appends the entry and its mark at the
 * same index. The stored hashes let Grow place entries anew without reading their texts.
 */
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

int qvx_CUtilSnkStrTable::Intern(const char *text, int len) {
  const int cnt = m_entries.GetCnt();
  // Staying at most half full leaves free slots, which is what ends the probe loop. With 64 slots
  // the 32nd entry still fits, and the 33rd (2 * 33 > 64) doubles them first.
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
        (len == 0 || std::memcmp(known.str.GetStr(), text, static_cast<std::size_t>(len)) == 0))
      return at - 1;
  }
  // A distance of 64 is still findable; at 65 the slot stays free and the text gets an entry that
  // later lookups miss.
  const bool findable = distance <= kMaxProbe;
  const int entry = Add(text, len, hash, findable);
  if (findable) m_slots.data[slot] = entry + 1;
  return entry;
}

int qvx_CUtilSnkStrTable::Add(const char *text, int len, std::uint32_t hash, bool findable) {
  const int cnt = m_entries.GetCnt();
  // Room is made first, so that the Push after InsertBack cannot throw and leave an entry without
  // its mark.
  m_marks.Reserve(cnt + 1);
  Entry added;
  added.str = qvx_CUtilStr(text, len);
  added.hash = hash;
  added.findable = findable;
  m_entries.InsertBack(added);
  m_marks.Push(findable ? 0 : -1);
  return cnt;
}

void qvx_CUtilSnkStrTable::Grow() {
  const long long cap = m_slots.cap ? 2LL * m_slots.cap : 64;
  if (cap > INT_MAX) throw std::bad_alloc();
  qvx_CUtilSnkList<std::int32_t> slots;
  slots.Reserve(static_cast<int>(cap));
  std::memset(slots.data, 0, sizeof(std::int32_t) * static_cast<std::size_t>(slots.cap));
  const std::uint32_t mask = static_cast<std::uint32_t>(slots.cap) - 1;
  const Entry *entries = m_entries.GetData();
  for (int i = 0; i < m_entries.GetCnt(); ++i) {
    if (!entries[i].findable) continue;
    std::uint32_t slot = entries[i].hash & mask;
    while (slots.data[slot] != 0) slot = (slot + 1) & mask;
    slots.data[slot] = i + 1;
  }
  // The old block goes with slots.
  m_slots.Swap(slots);
}

void qvx_CUtilSnkStrTable::DropLookup() noexcept {
  // GetMark and SetMark must not be called after this, as the marks have no block left.
  m_slots.Free();
  m_marks.Free();
}
