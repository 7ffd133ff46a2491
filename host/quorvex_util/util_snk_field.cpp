/*
 * Keeps the values of one field as a list per kind, in one of two states: a view of ranges in a
 * shared store while m_store is set, or lists of its own, with the numbers, chunk pointers and
 * positions in one heap block and the strings in m_strs. The getters read whichever state holds; a
 * view makes its strings and chunk values when first asked and keeps them. Each Add calls Prepare,
 * which first turns a view into own lists through Detach, then makes room through Relayout. The
 * order between values of different kinds survives only in their positions.
 */
#include <climits>
#include <cstring>
#include <new>

#include "quorvex_sys/sys_alloc.h"
#include "quorvex_util/util_snk_chunk.h"
#include "quorvex_util/util_snk_store.h"

namespace {

// {0, 0} is the mark for an unknown position; a list of positions is made only once a known one
// arrives.
bool IsKnownPos(qvx_CUtilSnkPos pos) { return pos.line != 0 || pos.col != 0; }

void CheckIndex(const char *func, int index, int cnt) {
  if (index < 0 || index >= cnt) qvx_UtilArrayThrowOutOfRange(func, cnt, index);
}

// A block of the field's own begins with the capacities of its lists.
constexpr std::size_t kCapsHead = 4 * sizeof(std::int32_t);

template <class T>
void CopyList(T *to, const T *from, int cnt) {
  // The test keeps memcpy from getting a null pointer, which is not allowed even for zero bytes.
  // The copy is bytewise, so chunk pointers move with their references and no count changes.
  if (cnt > 0) std::memcpy(to, from, sizeof(T) * static_cast<std::size_t>(cnt));
}

}  // namespace

qvx_CUtilSnkField::qvx_CUtilSnkField(const qvx_CUtilStr &name, const qvx_CUtilStr &source,
                                     qvx_CUtilSnkPos pos) noexcept
    : m_store(nullptr),
      m_rec(0),
      m_name(name),
      m_source(source),
      m_pos(pos),
      m_block(nullptr),
      m_cnt{0, 0, 0, 0},
      m_posMask(0),
      m_strsMade(true) {}

qvx_CUtilSnkField::~qvx_CUtilSnkField() {
  // A view's list may have null slots, for chunk values nobody asked for. The block's list below
  // has none: AddChunk refuses null and Detach makes every value first.
  for (int i = 0; i < m_viewChunks.cnt; ++i) qvx_CUtilPtrBase::RefReleaseOf(m_viewChunks.data[i]);
  qvx_CUtilSnkChunk **chunks = ListOf<qvx_CUtilSnkChunk *>(kPartChunks);
  for (int i = 0; i < m_cnt[kChunks]; ++i) chunks[i]->RefRelease();
  // m_block points just past the capacities, so the allocation starts kCapsHead bytes before it.
  if (m_block) qvx_SysDeleteArrayFunc(m_block - kCapsHead);
  if (m_store) m_store->Release();
}

// Checks a deliberately high estimate in 64 bits before the exact size is computed: strings take
// no room for values here and chunks none for positions, yet both are counted in full.
std::size_t qvx_CUtilSnkField::BlockSize(const std::int32_t *caps, unsigned posMask) {
  unsigned long long size = 0;
  for (int kind = 0; kind < kKindCnt; ++kind) {
    if (caps[kind] < 0) throw std::bad_alloc();
    // The widest a kind can be: a double or a pointer, and a position.
    size += static_cast<unsigned long long>(caps[kind]) * (sizeof(double) + sizeof(qvx_CUtilSnkPos));
  }
  if (size > static_cast<unsigned long long>(INT_MAX) - kCapsHead) throw std::bad_alloc();
  // Below INT_MAX by the bound above, so the exact sum cannot wrap.
  return PartAt(caps, posMask, kPartCnt);
}

// Moves the lists into a new block with the given capacities and position lists. Each capacity
// must be at least the present count, as the copies below go by the counts. The allocation is the
// only step that can fail after the size check, and it comes before any change to the field.
void qvx_CUtilSnkField::Relayout(const std::int32_t *caps, unsigned posMask) {
  const std::size_t size = BlockSize(caps, posMask);
  char *mem = static_cast<char *>(qvx_SysNewArrayOrThrow(kCapsHead + size));
  std::memcpy(mem, caps, kCapsHead);
  char *block = mem + kCapsHead;
  auto at = [&](int part) { return block + PartAt(caps, posMask, part); };
  CopyList(reinterpret_cast<double *>(at(kPartFloats)), ListOf<double>(kPartFloats), m_cnt[kFloats]);
  CopyList(reinterpret_cast<qvx_CUtilSnkChunk **>(at(kPartChunks)), ListOf<qvx_CUtilSnkChunk *>(kPartChunks),
           m_cnt[kChunks]);
  CopyList(reinterpret_cast<std::int32_t *>(at(kPartInts)), ListOf<std::int32_t>(kPartInts), m_cnt[kInts]);
  const struct {
    Kind kind;
    Part part;
    int cnt;
  } positions[] = {{kFloats, kPartFloatPos, m_cnt[kFloats]},
                   {kStrs, kPartStrPos, m_strs.GetCnt()},
                   {kInts, kPartIntPos, m_cnt[kInts]}};
  for (const auto &list : positions) {
    if (!(posMask & (1u << list.kind))) continue;
    qvx_CUtilSnkPos *to = reinterpret_cast<qvx_CUtilSnkPos *>(at(list.part));
    // A kind that gets positions only now starts with {0, 0} for the values it has.
    if (m_posMask & (1u << list.kind))
      CopyList(to, ListOf<qvx_CUtilSnkPos>(list.part), list.cnt);
    else if (list.cnt > 0)
      std::memset(to, 0, sizeof(qvx_CUtilSnkPos) * static_cast<std::size_t>(list.cnt));
  }
  // Freed only now, since ListOf read the old lists from it during the copies.
  if (m_block) qvx_SysDeleteArrayFunc(m_block - kCapsHead);
  m_block = block;
  m_posMask = static_cast<unsigned char>(posMask);
}

void qvx_CUtilSnkField::Detach() {
  if (!m_store) return;
  const qvx_CUtilSnkStore::FieldRec &rec = m_store->GetField(m_rec);
  // Listed in the order of Kind, which indexes caps below. The capacities equal the counts, so the
  // first Add after a detach has to grow the list.
  const std::int32_t caps[kKindCnt] = {GetIntCnt(), GetFloatCnt(), GetStrCnt(), GetChunkCnt()};
  // Chunk values have no bit, as they carry their own positions.
  const unsigned posMask = m_store->HasPos() ? (1u << kInts) | (1u << kFloats) | (1u << kStrs) : 0u;
  // Everything that can fail comes first: the strings, the chunk values, the block.
  MakeStrs();
  // Called for its effect: it fills every slot of m_viewChunks, which is then copied whole. Chunk
  // pointers handed out earlier thus stay the field's values after the detach.
  for (int i = 0; i < caps[kChunks]; ++i) GetChunkAt(i);
  const std::size_t size = BlockSize(caps, posMask);
  char *mem = static_cast<char *>(qvx_SysNewArrayOrThrow(kCapsHead + size));
  std::memcpy(mem, caps, kCapsHead);
  char *block = mem + kCapsHead;
  auto at = [&](int part) { return block + PartAt(caps, posMask, part); };
  CopyList(reinterpret_cast<std::int32_t *>(at(kPartInts)), m_store->m_ints.data + rec.first[kInts], caps[kInts]);
  CopyList(reinterpret_cast<double *>(at(kPartFloats)), m_store->m_floats.data + rec.first[kFloats], caps[kFloats]);
  if (posMask) {
    CopyList(reinterpret_cast<qvx_CUtilSnkPos *>(at(kPartIntPos)), m_store->m_intPos.data + rec.first[kInts],
             caps[kInts]);
    CopyList(reinterpret_cast<qvx_CUtilSnkPos *>(at(kPartFloatPos)), m_store->m_floatPos.data + rec.first[kFloats],
             caps[kFloats]);
    CopyList(reinterpret_cast<qvx_CUtilSnkPos *>(at(kPartStrPos)), m_store->m_strPos.data + rec.first[kStrs],
             caps[kStrs]);
  }
  // The references that the made chunk values hold move into the block.
  CopyList(reinterpret_cast<qvx_CUtilSnkChunk **>(at(kPartChunks)), m_viewChunks.data, caps[kChunks]);
  // Without this the destructor would release the same references twice, here and through the
  // block.
  m_viewChunks.cnt = 0;
  m_block = block;
  m_posMask = static_cast<unsigned char>(posMask);
  m_cnt[kInts] = caps[kInts];
  m_cnt[kFloats] = caps[kFloats];
  m_cnt[kChunks] = caps[kChunks];
  // The store is released last, when its data has been copied and the field no longer points to
  // it.
  qvx_CUtilSnkStore *store = m_store;
  m_store = nullptr;
  store->Release();
}

// Makes room for one more value of kind, and for its position if that is known. The caller raises
// the count only afterwards, because Relayout copies as many values as the counts say.
void qvx_CUtilSnkField::Prepare(Kind kind, qvx_CUtilSnkPos pos) {
  Detach();
  const int cnt = kind == kStrs ? m_strs.GetCnt() : m_cnt[kind];
  // Two ints without positions, then one at {5, 3}: room is left (2 of 4), but the bit is missing,
  // so Relayout adds a list that starts {0, 0}, {0, 0} and AddInt writes {5, 3} after them.
  const bool addPos = kind != kChunks && IsKnownPos(pos) && !(m_posMask & (1u << kind));
  std::int32_t caps[kKindCnt] = {0, 0, 0, 0};
  if (m_block) std::memcpy(caps, Caps(), kCapsHead);
  if (cnt < caps[kind] && !addPos) return;
  if (cnt >= caps[kind]) {
    if (cnt == INT_MAX) throw std::bad_alloc();
    // Doubling keeps repeated adds cheap: 0 or 3 becomes 4, 4 becomes 8, 6 becomes 12. It is
    // computed in 64 bits and held at INT_MAX, as twice a large capacity would overflow 32.
    const long long grown = caps[kind] < 4 ? 4 : 2LL * caps[kind];
    caps[kind] = static_cast<std::int32_t>(grown > INT_MAX ? INT_MAX : grown);
  }
  Relayout(caps, m_posMask | (addPos ? 1u << kind : 0u));
}

// Builds all strings of a view at once from the store's bytes. m_strsMade may be false only while
// m_store is set, since the texts come from there; Detach therefore calls this before it lets go
// of the store.
void qvx_CUtilSnkField::MakeStrs() const {
  if (m_strsMade) return;
  const int cnt = GetStrCnt();
  const qvx_CUtilSnkStore::Text *texts = m_store->m_texts.data + m_store->GetField(m_rec).first[kStrs];
  try {
    m_strs.SetAllocCnt(cnt);
    m_strs.SetCnt(cnt);
    for (int i = 0; i < cnt; ++i)
      m_strs.SetAt(i, qvx_CUtilStr(m_store->m_bytes.data + texts[i].offset, texts[i].len));
  } catch (...) {
    // Drops a half-built list. The flag is still false, so counts keep coming from the store and
    // the next call starts again.
    m_strs.SetCnt(0);
    throw;
  }
  m_strsMade = true;
}

// The index is not checked here; the public getters do that first. kind must not be kChunks, which
// would fall through to the positions of the strings.
qvx_CUtilSnkPos qvx_CUtilSnkField::PosAt(Kind kind, int index) const noexcept {
  if (m_store) {
    if (!m_store->HasPos()) return qvx_CUtilSnkPos{0, 0};
    // The store holds the values of many fields in one list per kind; first is where this field's
    // range begins.
    const int at = m_store->GetField(m_rec).first[kind] + index;
    const qvx_CUtilSnkList<qvx_CUtilSnkPos> &list =
        kind == kInts ? m_store->m_intPos : (kind == kFloats ? m_store->m_floatPos : m_store->m_strPos);
    return list.data[at];
  }
  if (!(m_posMask & (1u << kind))) return qvx_CUtilSnkPos{0, 0};
  const Part part = kind == kInts ? kPartIntPos : (kind == kFloats ? kPartFloatPos : kPartStrPos);
  return ListOf<qvx_CUtilSnkPos>(part)[index];
}

const qvx_CUtilStr &qvx_CUtilSnkField::GetName() const noexcept { return m_name; }
const qvx_CUtilStr &qvx_CUtilSnkField::GetSource() const noexcept { return m_source; }
qvx_CUtilSnkPos qvx_CUtilSnkField::GetPos() const noexcept { return m_pos; }
qvx_CUtilStr qvx_CUtilSnkField::GetInfo() const { return qvx_UtilSnkInfoOf(m_source, m_pos); }

int qvx_CUtilSnkField::GetIntCnt() const noexcept {
  return m_store ? m_store->GetCnt(m_rec, qvx_CUtilSnkStore::kInts) : m_cnt[kInts];
}
int qvx_CUtilSnkField::GetFloatCnt() const noexcept {
  return m_store ? m_store->GetCnt(m_rec, qvx_CUtilSnkStore::kFloats) : m_cnt[kFloats];
}
int qvx_CUtilSnkField::GetStrCnt() const noexcept {
  // Once made, m_strs holds the count in either state; before that only the store knows it, so
  // counting makes no strings.
  return m_strsMade ? m_strs.GetCnt() : m_store->GetCnt(m_rec, qvx_CUtilSnkStore::kStrs);
}
int qvx_CUtilSnkField::GetChunkCnt() const noexcept {
  return m_store ? m_store->GetCnt(m_rec, qvx_CUtilSnkStore::kChunks) : m_cnt[kChunks];
}

int qvx_CUtilSnkField::GetValCnt() const noexcept {
  // Summed in 64 bits, because four counts that each fit an int may not fit together; the result
  // stops at INT_MAX.
  const long long cnt = static_cast<long long>(GetIntCnt()) + GetFloatCnt() + GetStrCnt() + GetChunkCnt();
  return cnt > INT_MAX ? INT_MAX : static_cast<int>(cnt);
}

std::int32_t qvx_CUtilSnkField::GetIntAt(int index) const {
  CheckIndex("GetIntAt", index, GetIntCnt());
  if (m_store) return m_store->m_ints.data[m_store->GetField(m_rec).first[kInts] + index];
  return ListOf<std::int32_t>(kPartInts)[index];
}

double qvx_CUtilSnkField::GetFloatAt(int index) const {
  CheckIndex("GetFloatAt", index, GetFloatCnt());
  if (m_store) return m_store->m_floats.data[m_store->GetField(m_rec).first[kFloats] + index];
  return ListOf<double>(kPartFloats)[index];
}

qvx_CUtilStr qvx_CUtilSnkField::GetStrAt(int index) const {
  CheckIndex("GetStrAt", index, GetStrCnt());
  MakeStrs();
  return m_strs.GetData()[index];
}

qvx_CUtilSnkChunk *qvx_CUtilSnkField::GetChunkAt(int index) const {
  CheckIndex("GetChunkAt", index, GetChunkCnt());
  if (!m_store) return ListOf<qvx_CUtilSnkChunk *>(kPartChunks)[index];
  // The index check has passed, so the count is above zero and an empty list can only mean that it
  // was not set up yet. The slots start null and are filled one by one.
  if (m_viewChunks.cnt == 0) {
    const int cnt = GetChunkCnt();
    m_viewChunks.Reserve(cnt);
    std::memset(m_viewChunks.data, 0, sizeof(qvx_CUtilSnkChunk *) * static_cast<std::size_t>(cnt));
    m_viewChunks.cnt = cnt;
  }
  qvx_CUtilSnkChunk *&slot = m_viewChunks.data[index];
  if (!slot) {
    const qvx_CUtilPtr<qvx_CUtilSnkChunk> made =
        m_store->MakeChunk(m_store->m_chunkVals.data[m_store->GetField(m_rec).first[kChunks] + index]);
    slot = made.Get();
    // The slot's own reference, which outlives made. Later calls return the same chunk, and the
    // caller gets a pointer without a reference of its own.
    slot->RefAdd();
  }
  return slot;
}

const qvx_CUtilArray<qvx_CUtilStr> &qvx_CUtilSnkField::GetStrArray() const {
  MakeStrs();
  return m_strs;
}

qvx_CUtilSnkPos qvx_CUtilSnkField::GetIntPos(int index) const {
  CheckIndex("GetIntPos", index, GetIntCnt());
  return PosAt(kInts, index);
}

qvx_CUtilSnkPos qvx_CUtilSnkField::GetFloatPos(int index) const {
  CheckIndex("GetFloatPos", index, GetFloatCnt());
  return PosAt(kFloats, index);
}

qvx_CUtilSnkPos qvx_CUtilSnkField::GetStrPos(int index) const {
  CheckIndex("GetStrPos", index, GetStrCnt());
  return PosAt(kStrs, index);
}

void qvx_CUtilSnkField::AddInt(std::int32_t value, qvx_CUtilSnkPos pos) {
  Prepare(kInts, pos);
  // Raised after Prepare, so an exception there leaves the count matching the list.
  const int index = m_cnt[kInts]++;
  ListOf<std::int32_t>(kPartInts)[index] = value;
  // Once the kind has a position list, every value gets an entry, {0, 0} included, to keep both
  // lists in step.
  if (m_posMask & (1u << kInts)) ListOf<qvx_CUtilSnkPos>(kPartIntPos)[index] = pos;
}

void qvx_CUtilSnkField::AddFloat(double value, qvx_CUtilSnkPos pos) {
  Prepare(kFloats, pos);
  const int index = m_cnt[kFloats]++;
  ListOf<double>(kPartFloats)[index] = value;
  if (m_posMask & (1u << kFloats)) ListOf<qvx_CUtilSnkPos>(kPartFloatPos)[index] = pos;
}

void qvx_CUtilSnkField::AddStr(const qvx_CUtilStr &value, qvx_CUtilSnkPos pos) {
  // value may be one of the field's own strings, which making room could move.
  const qvx_CUtilStr kept = value;
  Prepare(kStrs, pos);
  const int index = m_strs.GetCnt();
  m_strs.InsertBack(kept);
  // The block has no list for the strings themselves, only for their positions; index was taken
  // before the insertion, so it is the new string's.
  if (m_posMask & (1u << kStrs)) ListOf<qvx_CUtilSnkPos>(kPartStrPos)[index] = pos;
}

void qvx_CUtilSnkField::AddChunk(qvx_CUtilSnkChunk *chunk) {
  QVX_ASSERT(chunk);
  if (!chunk) return;
  Prepare(kChunks, qvx_CUtilSnkPos{0, 0});
  ListOf<qvx_CUtilSnkChunk *>(kPartChunks)[m_cnt[kChunks]++] = chunk;
  // Taken once the pointer is in the list, so a failure in Prepare leaves no reference behind.
  chunk->RefAdd();
}

void qvx_CUtilSnkField::RemoveAllVals() noexcept {
  // Everything leaves the field before anything is released, so that a destructor that reaches
  // this field sees it consistent (and empty).
  qvx_CUtilSnkChunk **chunks = ListOf<qvx_CUtilSnkChunk *>(kPartChunks);
  // The block is not freed: chunks stays valid for the releases below, and later adds reuse its
  // capacities and position lists.
  const int chunkCnt = m_cnt[kChunks];
  qvx_CUtilSnkStore *store = m_store;
  qvx_CUtilSnkList<qvx_CUtilSnkChunk *> viewChunks;
  // Swapped out rather than copied, which allocates nothing; a view is emptied without Detach for
  // the same reason, as this method must not throw.
  viewChunks.Swap(m_viewChunks);
  m_store = nullptr;
  for (int kind = 0; kind < kKindCnt; ++kind) m_cnt[kind] = 0;
  m_strsMade = true;
  m_strs.SetCnt(0);
  for (int i = 0; i < chunkCnt; ++i) chunks[i]->RefRelease();
  for (int i = 0; i < viewChunks.cnt; ++i) qvx_CUtilPtrBase::RefReleaseOf(viewChunks.data[i]);
  if (store) store->Release();
}
