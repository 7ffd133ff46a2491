#include "quorvex_util/util_snk_tree_builder.h"

#include <climits>
#include <cstring>
#include <new>

qvx_CUtilSnkTreeBuilder::qvx_CUtilSnkTreeBuilder(const qvx_CUtilStr &source, bool withPos, int sizeHint)
    : m_store(qvx_CUtilSnkStore::Create(source, withPos)), m_recentNames{}, m_withPos(withPos), m_serialCnt(0) {
  try {
    // Room for what a document of that size typically holds (with some to spare), so that the
    // arrays of a large one are not copied over and over as they grow; a binary document packs
    // about twice as much into a byte as a text one. Room that is never used is never touched.
    const int size = sizeHint > 0 ? sizeHint : 0;
    const int per = withPos ? 2 : 1;  // bytes of a text document for a byte of a binary one
    qvx_CUtilSnkStore &store = *m_store;
    store.m_chunks.Reserve(size / (100 * per) + 2);
    store.m_fields.Reserve(size / (20 * per) + 2);
    store.m_chunkFields.Reserve(size / (20 * per) + 1);
    store.m_chunkVals.Reserve(size / (100 * per) + 1);
    store.m_ints.Reserve(size / (16 * per) + 1);
    store.m_floats.Reserve(size / (16 * per) + 1);
    store.m_texts.Reserve(size / (48 * per) + 1);
    store.m_bytes.Reserve(size / (3 * per) + 1);
    if (withPos) {
      store.m_intPos.Reserve(size / 32 + 1);
      store.m_floatPos.Reserve(size / 32 + 1);
      store.m_strPos.Reserve(size / 96 + 1);
    }
  } catch (...) {
    m_store->Release();
    throw;
  }
}

qvx_CUtilSnkTreeBuilder::~qvx_CUtilSnkTreeBuilder() { m_store->Release(); }

int qvx_CUtilSnkTreeBuilder::InternName(const char *text, int len) {
  const unsigned key = len > 0 ? (static_cast<unsigned>(len) * 131u + static_cast<unsigned char>(text[0]) * 7u +
                                  static_cast<unsigned char>(text[len - 1])) & 255u
                               : 0u;
  const int recent = m_recentNames[key] - 1;
  if (recent >= 0) {
    const qvx_CUtilStr &known = m_store->m_names.GetStr(recent);
    if (known.GetLen() == len) {
      const char *have = known.GetStr();
      int i = 0;
      while (i < len && have[i] == text[i]) ++i;
      if (i == len) return recent;
    }
  }
  const int entry = m_store->m_names.Intern(text, len);
  m_recentNames[key] = entry + 1;
  return entry;
}

template <class T>
void qvx_CUtilSnkTreeBuilder::MoveFrom(qvx_CUtilSnkList<T> &scratch, int start, qvx_CUtilSnkList<T> &to) {
  const int cnt = scratch.cnt - start;
  if (cnt <= 0) return;
  if (to.cnt > INT_MAX - cnt) throw std::bad_alloc();
  to.Reserve(to.cnt + cnt);
  T *dest = to.data + to.cnt;
  const T *from = scratch.data + start;
  // Most fields hold a value or two: a loop beats a call then.
  if (cnt <= 4)
    for (int i = 0; i < cnt; ++i) dest[i] = from[i];
  else
    std::memcpy(dest, from, sizeof(T) * static_cast<std::size_t>(cnt));
  to.cnt += cnt;
  scratch.cnt = start;
}

void qvx_CUtilSnkTreeBuilder::OpenChunk(qvx_CUtilSnkPos pos) {
  QVX_ASSERT(m_frames.cnt == 0 || HasOpenField());
  Frame frame;
  std::memset(&frame, 0, sizeof frame);
  frame.fieldStart = m_doneFields.cnt;
  frame.serial = ++m_serialCnt;
  frame.pos = pos;
  frame.isFieldOpen = false;
  m_frames.Push(frame);
}

bool qvx_CUtilSnkTreeBuilder::FindDuplicate(const Frame &frame, int name, qvx_CUtilSnkPos *firstPos) const {
  const qvx_CUtilSnkStrTable &names = m_store->m_names;
  const bool findable = names.IsFindable(name);
  // A findable name is in the chunk exactly when it carries the chunk's mark; only then, or for
  // a name that the table could not place, are the chunk's fields looked through.
  if (findable && names.GetMark(name) != frame.serial) return false;
  for (int i = frame.fieldStart; i < m_doneFields.cnt; ++i) {
    const DoneField &done = m_doneFields.data[i];
    const bool same = findable ? done.name == name
                               : !names.IsFindable(done.name) && names.GetStr(done.name) == names.GetStr(name);
    if (same) {
      *firstPos = m_store->GetField(done.rec).pos;
      return true;
    }
  }
  return false;
}

bool qvx_CUtilSnkTreeBuilder::OpenField(int name, qvx_CUtilSnkPos pos, qvx_CUtilSnkPos *firstPos) {
  Frame &frame = m_frames.data[m_frames.cnt - 1];
  if (frame.isFieldOpen) CloseField(frame);
  if (FindDuplicate(frame, name, firstPos)) return false;
  qvx_CUtilSnkStrTable &names = m_store->m_names;
  frame.isFieldOpen = true;
  frame.name = name;
  frame.prevMark = names.GetMark(name);
  names.SetMark(name, frame.serial);
  frame.fieldPos = pos;
  frame.start[qvx_CUtilSnkStore::kInts] = m_ints.cnt;
  frame.start[qvx_CUtilSnkStore::kFloats] = m_floats.cnt;
  frame.start[qvx_CUtilSnkStore::kStrs] = m_texts.cnt;
  frame.start[qvx_CUtilSnkStore::kChunks] = m_chunkVals.cnt;
  return true;
}

void qvx_CUtilSnkTreeBuilder::AddStr(const char *text, int len, qvx_CUtilSnkPos pos) {
  qvx_CUtilSnkList<char> &bytes = m_store->m_bytes;
  if (len < 0 || bytes.cnt > INT_MAX - len) throw std::bad_alloc();
  if (m_withPos) m_strPos.Reserve(m_texts.cnt + 1);
  m_texts.Reserve(m_texts.cnt + 1);
  bytes.Reserve(bytes.cnt + len);
  if (len > 0) std::memcpy(bytes.data + bytes.cnt, text, static_cast<std::size_t>(len));
  m_texts.Push(qvx_CUtilSnkStore::Text{static_cast<std::uint32_t>(bytes.cnt), len});
  bytes.cnt += len;
  if (m_withPos) m_strPos.Push(pos);
}

template <class T, class Bits>
void qvx_CUtilSnkTreeBuilder::AddLe(qvx_CUtilSnkList<T> &scratch, const unsigned char *bytes, int cnt) {
  static_assert(sizeof(T) == sizeof(Bits), "a value is its bits");
  if (cnt <= 0) return;
  if (scratch.cnt > INT_MAX - cnt) throw std::bad_alloc();
  scratch.Reserve(scratch.cnt + cnt);
  T *to = scratch.data + scratch.cnt;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(to, bytes, sizeof(T) * static_cast<std::size_t>(cnt));
#else
  for (int i = 0; i < cnt; ++i, bytes += sizeof(T)) {
    Bits bits = 0;
    for (std::size_t b = sizeof(T); b-- > 0;) bits = bits << 8 | bytes[b];
    std::memcpy(to + i, &bits, sizeof(T));
  }
#endif
  scratch.cnt += cnt;
}

void qvx_CUtilSnkTreeBuilder::AddIntsLe(const unsigned char *bytes, int cnt) {
  QVX_ASSERT(!m_withPos);
  AddLe<std::int32_t, std::uint32_t>(m_ints, bytes, cnt);
}

void qvx_CUtilSnkTreeBuilder::AddFloatsLe(const unsigned char *bytes, int cnt) {
  QVX_ASSERT(!m_withPos);
  AddLe<double, std::uint64_t>(m_floats, bytes, cnt);
}

void qvx_CUtilSnkTreeBuilder::CloseField(Frame &frame) {
  qvx_CUtilSnkStore &store = *m_store;
  store.m_fields.Reserve(store.m_fields.cnt + 1);
  m_doneFields.Reserve(m_doneFields.cnt + 1);
  qvx_CUtilSnkStore::FieldRec rec;
  rec.name = frame.name;
  rec.pos = frame.fieldPos;
  rec.first[qvx_CUtilSnkStore::kInts] = store.m_ints.cnt;
  rec.first[qvx_CUtilSnkStore::kFloats] = store.m_floats.cnt;
  rec.first[qvx_CUtilSnkStore::kStrs] = store.m_texts.cnt;
  rec.first[qvx_CUtilSnkStore::kChunks] = store.m_chunkVals.cnt;
  if (m_withPos) {
    MoveFrom(m_intPos, frame.start[qvx_CUtilSnkStore::kInts], store.m_intPos);
    MoveFrom(m_floatPos, frame.start[qvx_CUtilSnkStore::kFloats], store.m_floatPos);
    MoveFrom(m_strPos, frame.start[qvx_CUtilSnkStore::kStrs], store.m_strPos);
  }
  MoveFrom(m_ints, frame.start[qvx_CUtilSnkStore::kInts], store.m_ints);
  MoveFrom(m_floats, frame.start[qvx_CUtilSnkStore::kFloats], store.m_floats);
  MoveFrom(m_texts, frame.start[qvx_CUtilSnkStore::kStrs], store.m_texts);
  MoveFrom(m_chunkVals, frame.start[qvx_CUtilSnkStore::kChunks], store.m_chunkVals);
  store.m_fields.Push(rec);
  m_doneFields.Push(DoneField{store.m_fields.cnt - 1, frame.name, frame.prevMark});
  frame.isFieldOpen = false;
}

void qvx_CUtilSnkTreeBuilder::CloseChunk() {
  Frame &frame = m_frames.data[m_frames.cnt - 1];
  if (frame.isFieldOpen) CloseField(frame);
  qvx_CUtilSnkStore &store = *m_store;
  const int first = frame.fieldStart;
  const int cnt = m_doneFields.cnt - first;
  if (store.m_chunkFields.cnt > INT_MAX - cnt) throw std::bad_alloc();
  store.m_chunks.Reserve(store.m_chunks.cnt + 1);
  store.m_chunkFields.Reserve(store.m_chunkFields.cnt + cnt);
  if (m_frames.cnt > 1) m_chunkVals.Reserve(m_chunkVals.cnt + 1);
  store.m_chunks.Push(qvx_CUtilSnkStore::ChunkRec{store.m_chunkFields.cnt, frame.pos});
  for (int i = first; i < first + cnt; ++i) {
    const DoneField &done = m_doneFields.data[i];
    store.m_chunkFields.Push(done.rec);
    store.m_names.SetMark(done.name, done.prevMark);
  }
  m_doneFields.cnt = first;
  --m_frames.cnt;
  if (m_frames.cnt > 0) m_chunkVals.Push(store.m_chunks.cnt - 1);
}

qvx_CUtilPtr<qvx_CUtilSnkChunk> qvx_CUtilSnkTreeBuilder::Finish() {
  while (m_frames.cnt > 0) CloseChunk();
  qvx_CUtilSnkStore &store = *m_store;
  // The records that close the arrays, so that every count is the next record's start less
  // its own.
  store.m_chunks.Push(qvx_CUtilSnkStore::ChunkRec{store.m_chunkFields.cnt, qvx_CUtilSnkPos{0, 0}});
  qvx_CUtilSnkStore::FieldRec end;
  end.name = 0;
  end.pos = qvx_CUtilSnkPos{0, 0};
  end.first[qvx_CUtilSnkStore::kInts] = store.m_ints.cnt;
  end.first[qvx_CUtilSnkStore::kFloats] = store.m_floats.cnt;
  end.first[qvx_CUtilSnkStore::kStrs] = store.m_texts.cnt;
  end.first[qvx_CUtilSnkStore::kChunks] = store.m_chunkVals.cnt;
  store.m_fields.Push(end);
  store.m_names.DropLookup();
  return store.MakeChunk(store.GetRootRec());
}
