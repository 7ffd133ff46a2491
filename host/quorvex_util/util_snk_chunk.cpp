/*
 * Keeps a chunk's ordered fields, finds them by name and compares whole trees. In a chunk backed
 * by a store, a field slot stays null until GetFieldAt fills it, while NameAt can read the name
 * without making the field. Searches go through FindFieldIndex, which scans small chunks and has
 * IndexFields bring a hash table up to date for larger ones. Both the slots and the table are
 * filled from const methods, so even a lookup can write to the chunk.
 */
#include "quorvex_util/util_snk_chunk.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "quorvex_util/util_snk_hash.h"
#include "quorvex_util/util_snk_make.h"
#include "quorvex_util/util_snk_store.h"
#include "quorvex_util/util_str_buf.h"

namespace {

// Chunks of up to this many fields are searched one by one; larger ones get an index.
constexpr int kLinearSearchMax = 8;

bool HasName(const qvx_CUtilStr &own, const qvx_CUtilCoStr &name) { return name.Equals(own.GetStr(), own.GetLen()); }

// Filling and searching the index both hash through here; they must agree, or names would be
// looked for in the wrong slots.
std::uint32_t SlotHash(const char *text, int len) { return qvx_UtilSnkHash(text, len, qvx_UtilSnkHashSeed()); }

bool FloatsEqual(double a, double b) {
  // Only a nan differs from itself, so two nans match whatever their bits.
  if (a != a && b != b) return true;
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool FieldsEqual(const qvx_CUtilSnkField *a, const qvx_CUtilSnkField *b) {
  // Equal counts are settled first, since the loops below use a's counts to index b as well.
  if (a->GetName() != b->GetName() || a->GetIntCnt() != b->GetIntCnt() || a->GetFloatCnt() != b->GetFloatCnt() ||
      a->GetStrCnt() != b->GetStrCnt() || a->GetChunkCnt() != b->GetChunkCnt())
    return false;
  for (int i = 0; i < a->GetIntCnt(); ++i)
    if (a->GetIntAt(i) != b->GetIntAt(i)) return false;
  for (int i = 0; i < a->GetFloatCnt(); ++i)
    if (!FloatsEqual(a->GetFloatAt(i), b->GetFloatAt(i))) return false;
  // Compared as bytes, so that neither field has to make its strings.
  for (int i = 0; i < a->GetStrCnt(); ++i) {
    const qvx_CUtilSnkMake::Text ta = qvx_CUtilSnkMake::TextAt(a, i);
    const qvx_CUtilSnkMake::Text tb = qvx_CUtilSnkMake::TextAt(b, i);
    // The length test keeps memcmp away from the pointers of empty strings, which need not be
    // valid.
    if (ta.len != tb.len || (ta.len > 0 && std::memcmp(ta.text, tb.text, static_cast<std::size_t>(ta.len)) != 0))
      return false;
  }
  for (int i = 0; i < a->GetChunkCnt(); ++i)
    if (!a->GetChunkAt(i)->IsEqual(b->GetChunkAt(i))) return false;
  return true;
}

}  // namespace

qvx_CUtilStr qvx_UtilSnkInfoOf(const qvx_CUtilStr &source, qvx_CUtilSnkPos pos) {
  // Position {12, 3} in "a.snk" gives "a.snk:12:3".
  if (pos.line <= 0) return source;
  qvx_CUtilStrBuf info;
  info.Append(source);
  info.Append(':');
  info.AppendInt(pos.line);
  info.Append(':');
  info.AppendInt(pos.col);
  return info.ToStr();
}

qvx_CUtilSnkChunk::qvx_CUtilSnkChunk() noexcept : m_store(nullptr), m_rec(0), m_pos{0, 0} {}

qvx_CUtilSnkChunk::~qvx_CUtilSnkChunk() {
  for (int i = 0; i < m_fields.cnt; ++i) qvx_CUtilPtrBase::RefReleaseOf(m_fields.data[i]);
  if (m_store) m_store->Release();
}

int qvx_CUtilSnkChunk::GetFieldCnt() const noexcept { return m_fields.cnt; }

// Does no range check. A null slot occurs only for a field of the store's record, so m_store is
// there when it is needed.
const qvx_CUtilStr &qvx_CUtilSnkChunk::NameAt(int index) const noexcept {
  const qvx_CUtilSnkField *field = m_fields.data[index];
  return field ? field->GetName() : m_store->GetName(m_store->GetFieldRec(m_rec, index));
}

qvx_CUtilSnkField *qvx_CUtilSnkChunk::GetFieldAt(int index) const {
  if (index < 0 || index >= m_fields.cnt) qvx_UtilArrayThrowOutOfRange("GetFieldAt", m_fields.cnt, index);
  qvx_CUtilSnkField *&slot = m_fields.data[index];
  if (!slot) {
    const qvx_CUtilPtr<qvx_CUtilSnkField> made = m_store->MakeField(m_store->GetFieldRec(m_rec, index));
    slot = made.Get();
    // The reference held by made ends with this block, so the chunk adds its own. If MakeField
    // throws, the slot is still null and a later call tries again.
    slot->RefAdd();
  }
  return slot;
}

qvx_CUtilSnkField *qvx_CUtilSnkChunk::FindField(const qvx_CUtilCoStr &name) const {
  const int index = FindFieldIndex(name);
  // The search reads names only, so of a store's fields just the one found gets made.
  return index < 0 ? nullptr : GetFieldAt(index);
}

int qvx_CUtilSnkChunk::FindFieldIndex(const qvx_CUtilCoStr &name) const {
  if (m_fields.cnt > kLinearSearchMax) IndexFields();
  // An index that covers only some of the fields would miss the later ones, so it is used only
  // when its count matches.
  if (m_index.cap == 0 || m_index.cnt != m_fields.cnt) {
    // A small chunk, or no memory for the index: one by one.
    for (int i = 0; i < m_fields.cnt; ++i)
      if (HasName(NameAt(i), name)) return i;
    return -1;
  }
  // The capacity is a power of two, so the mask wraps the probe: with 32 slots, 31 is followed by
  // 0.
  const std::uint32_t mask = static_cast<std::uint32_t>(m_index.cap) - 1;
  for (std::uint32_t slot = SlotHash(name.GetStr(), name.GetLen()) & mask;; slot = (slot + 1) & mask) {
    const std::int32_t entry = m_index.data[slot];
    if (entry == 0) return -1;
    if (HasName(NameAt(entry - 1), name)) return entry - 1;
  }
}

// Adds only the fields appended since the last call, which keeps alternating ObtainField calls
// linear. On failure it returns with the old table untouched, and the caller falls back to
// scanning.
void qvx_CUtilSnkChunk::IndexFields() const {
  const int cnt = m_fields.cnt;
  if (m_index.cnt == cnt) return;
  // 9 to 16 fields fit in 32 slots; the 17th makes it 64.
  if (m_index.cap / 2 < cnt) {
    // A table at most half full, so that probes stay short and always end at a free slot.
    long long cap = 32;
    while (cap / 2 < cnt) cap *= 2;
    if (static_cast<unsigned long long>(cap) > SIZE_MAX / sizeof(std::int32_t) || cap > INT_MAX) return;
    void *block = qvx_SysNewArrayFunc(sizeof(std::int32_t) * static_cast<std::size_t>(cap));
    if (!block) return;
    std::memset(block, 0, sizeof(std::int32_t) * static_cast<std::size_t>(cap));
    // The old table goes only once the new one exists. The loop below starts at m_index.cnt, so it
    // relies on Free setting that back to 0 for all names to be placed again.
    m_index.Free();
    m_index.data = static_cast<std::int32_t *>(block);
    m_index.cap = static_cast<int>(cap);
  }
  const std::uint32_t mask = static_cast<std::uint32_t>(m_index.cap) - 1;
  for (int i = m_index.cnt; i < cnt; ++i) {
    const qvx_CUtilStr &name = NameAt(i);
    std::uint32_t slot = SlotHash(name.GetStr(), name.GetLen()) & mask;
    while (m_index.data[slot] != 0) slot = (slot + 1) & mask;
    // Stored plus one, because 0 marks a free slot: field 0 is kept as 1.
    m_index.data[slot] = i + 1;
  }
  m_index.cnt = cnt;
}

qvx_CUtilSnkField *qvx_CUtilSnkChunk::ObtainField(const qvx_CUtilCoStr &name, qvx_CUtilSnkPos pos) {
  const int index = FindFieldIndex(name);
  if (index >= 0) return GetFieldAt(index);
  // Room is made before the field, so running out of memory here leaves no field without an owner.
  // The new field enters the index at the next search.
  m_fields.Reserve(m_fields.cnt + 1);
  qvx_CUtilSnkField *field = new qvx_CUtilSnkField(qvx_CUtilStr(name.GetStr(), name.GetLen()), m_source, pos);
  qvx_CUtilSnkMake::AppendField(this, field);
  return field;
}

// Fields already added keep the source they were given, so set the location before calling
// ObtainField.
void qvx_CUtilSnkChunk::SetLoc(const qvx_CUtilStr &source, qvx_CUtilSnkPos pos) noexcept {
  m_source = source;
  m_pos = pos;
}

// Order counts: fields a, b do not equal b, a. GetFieldAt makes the fields on both sides as it
// goes, so comparing can run out of memory. FieldsEqual calls back here for chunk values, one
// round per level.
bool qvx_CUtilSnkChunk::IsEqual(const qvx_CUtilSnkChunk *other) const {
  if (!other) return false;
  if (other == this) return true;
  if (m_fields.cnt != other->m_fields.cnt) return false;
  for (int i = 0; i < m_fields.cnt; ++i)
    if (!FieldsEqual(GetFieldAt(i), other->GetFieldAt(i))) return false;
  return true;
}
