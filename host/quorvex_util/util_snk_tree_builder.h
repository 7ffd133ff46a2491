// qvx_CUtilSnkTreeBuilder: builds the store of one document (qvx_CUtilSnkStore) as a reader
// meets it, in the order of the document: open a chunk, open a field, add its values (a chunk
// value is opened and closed in turn), open the next field, close the chunk. Internal to
// quorvex_util: the text reader's. (The binary reader, which knows every count before the values
// it counts, builds its store in the document's order, without moving anything.)
//
// A field's values go straight into the store's arrays while nothing else can come between
// them; when a chunk value opens inside the field (whose own fields will fill the arrays
// first), the field's values so far move to scratch stacks, and the rest follow them there,
// until the field closes and they all go into the store in one piece. So each field's values
// of a kind lie together, in the order the fields close. Field names go
// through the store's name table, so that each distinct name is one string that every field of
// that name shares. A duplicate field name is found when the field opens, in constant time
// whatever the size of the chunk: each of the document's first 64 names has a bit in a word of
// each open chunk, and each other name carries the serial number of the innermost open chunk
// that uses it, and gets its previous mark back when that chunk closes.
//
// Every chunk, field and value keeps its position. Everything may throw std::bad_alloc; whatever
// was built so far is freed with the builder.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_snk_chunk.h"
#include "quorvex_util/util_snk_list.h"
#include "quorvex_util/util_snk_store.h"
#include "quorvex_util/util_str.h"

class qvx_CUtilSnkTreeBuilder {
 public:
  // sizeHint: the size of the document, from which the store's arrays take their first room.
  qvx_CUtilSnkTreeBuilder(const qvx_CUtilStr &source, int sizeHint);
  ~qvx_CUtilSnkTreeBuilder();
  qvx_CUtilSnkTreeBuilder(const qvx_CUtilSnkTreeBuilder &) = delete;
  qvx_CUtilSnkTreeBuilder &operator=(const qvx_CUtilSnkTreeBuilder &) = delete;

  // The number of open chunks inside the root: 0 while only the root is open.
  int GetDepth() const noexcept { return m_frames.cnt - 1; }
  // Whether the innermost chunk has an open field, which the values that follow go to.
  bool HasOpenField() const noexcept { return m_fieldOpen; }
  // Where the innermost chunk opened.
  qvx_CUtilSnkPos GetChunkPos() const noexcept { return m_frames.data[m_frames.cnt - 1].pos; }

  // The name of len bytes at text, as an entry of the store's name table. words: null, or for a
  // name of 1 to 16 bytes those bytes in two words, the first byte lowest, zeros after the name,
  // which make the lookup of a recent name two comparisons.
  int InternName(const char *text, int len, const std::uint64_t *words);
  const qvx_CUtilStr &GetName(int entry) const noexcept { return m_store->m_names.GetStr(entry); }

  // Opens the root, or a chunk value of the open field.
  void OpenChunk(qvx_CUtilSnkPos pos);
  // Closes the innermost chunk's open field, if any, and opens the field whose name is entry.
  // Answers false, and opens nothing, when the chunk has a field by that name already;
  // *firstPos then tells where that one stands.
  bool OpenField(int entry, qvx_CUtilSnkPos pos, qvx_CUtilSnkPos *firstPos);
  void AddInt(std::int32_t value, qvx_CUtilSnkPos pos) { Add(*m_to.ints, *m_to.intPos, value, pos); }
  void AddFloat(double value, qvx_CUtilSnkPos pos) { Add(*m_to.floats, *m_to.floatPos, value, pos); }
  void AddStr(const char *text, int len, qvx_CUtilSnkPos pos);
  // Closes the innermost chunk, which becomes a value of the open field one level out.
  void CloseChunk();
  // Closes every open chunk and answers the root with what has been built so far.
  qvx_CUtilPtr<qvx_CUtilSnkChunk> Finish();

 private:
  struct Frame {
    int fieldStart;  // the chunk's first finished field in m_doneFields
    int serial;
    std::uint64_t seen;  // the names below 64 that the chunk has (the others carry its mark)
    qvx_CUtilSnkPos pos;
    bool isFieldOpen;
    // The open field: its name, the mark that the name had before, its position, whether its
    // values go straight to the store, and where they start (in the store's arrays, or on the
    // scratch stacks).
    int name;
    int prevMark;
    qvx_CUtilSnkPos fieldPos;
    bool direct;
    int start[qvx_CUtilSnkStore::kKindCnt];
  };
  // Where the values of the innermost open field go: the store's arrays or the scratch stacks.
  struct Lists {
    qvx_CUtilSnkList<std::int32_t> *ints;
    qvx_CUtilSnkList<qvx_CUtilSnkPos> *intPos;
    qvx_CUtilSnkList<double> *floats;
    qvx_CUtilSnkList<qvx_CUtilSnkPos> *floatPos;
    qvx_CUtilSnkList<qvx_CUtilSnkStore::Text> *texts;
    qvx_CUtilSnkList<qvx_CUtilSnkPos> *strPos;
  };
  struct DoneField {
    std::int32_t rec;
    int name;
    int prevMark;
  };

  void Aim(bool direct) noexcept;
  // Appends value and its position to vals and positions, which have as many elements.
  template <class T>
  static void Add(qvx_CUtilSnkList<T> &vals, qvx_CUtilSnkList<qvx_CUtilSnkPos> &positions, T value,
                  qvx_CUtilSnkPos pos) {
    const int cnt = vals.cnt;
    if (cnt >= vals.cap || cnt >= positions.cap) {
      if (cnt == INT_MAX) throw std::bad_alloc();
      // The positions first: their copy is the larger one, made while the values are small.
      positions.Reserve(cnt + 1);
      vals.Reserve(cnt + 1);
    }
    vals.data[cnt] = value;
    positions.data[cnt] = pos;
    vals.cnt = positions.cnt = cnt + 1;
  }
  // Moves the values of the open field of frame from the store to the scratch stacks.
  void Spill(Frame &frame);
  void CloseField(Frame &frame);
  bool FindDuplicate(const Frame &frame, int name, qvx_CUtilSnkPos *firstPos) const;
  template <class T>
  static void MoveFrom(qvx_CUtilSnkList<T> &from, int start, qvx_CUtilSnkList<T> &to);

  qvx_CUtilSnkStore *m_store;  // the builder's own use of it
  // The names of up to 16 bytes met last, by a cheap key of their words: a document uses a few
  // names over and over, and most lookups end here without hashing the name.
  struct RecentName {
    std::uint64_t words[2];
    int len;  // 0: none yet
    int entry;
  };
  enum { kRecentNames = 128 };
  RecentName m_recentNames[kRecentNames];
  int m_serialCnt;
  qvx_CUtilSnkList<Frame> m_frames;
  qvx_CUtilSnkList<DoneField> m_doneFields;
  qvx_CUtilSnkList<std::int32_t> m_ints;
  qvx_CUtilSnkList<qvx_CUtilSnkPos> m_intPos;
  qvx_CUtilSnkList<double> m_floats;
  qvx_CUtilSnkList<qvx_CUtilSnkPos> m_floatPos;
  qvx_CUtilSnkList<qvx_CUtilSnkStore::Text> m_texts;  // their bytes are in the store
  qvx_CUtilSnkList<qvx_CUtilSnkPos> m_strPos;
  qvx_CUtilSnkList<std::int32_t> m_chunkVals;  // chunk records
  Lists m_to;
  bool m_toDirect;   // m_to aims at the store
  bool m_fieldOpen;  // the innermost chunk's isFieldOpen, at hand
};

// The builder's steps run once per field and value, from both readers: they are defined here,
// so that the readers' loops take them inline.
#if defined(__GNUC__)
#  define QVX_SNK_BUILDER_INLINE __attribute__((always_inline)) inline
#else
#  define QVX_SNK_BUILDER_INLINE inline
#endif

inline int qvx_CUtilSnkTreeBuilder::InternName(const char *text, int len, const std::uint64_t *words) {
  if (!words) return m_store->m_names.Intern(text, len);
  const std::uint64_t mix = (words[0] ^ (words[1] * 0x9E3779B97F4A7C15ull)) * 0xFF51AFD7ED558CCDull;
  RecentName &recent = m_recentNames[mix >> 56 & (kRecentNames - 1)];
  if (recent.words[0] == words[0] && recent.words[1] == words[1] && recent.len == len) return recent.entry;
  const int entry = m_store->m_names.Intern(text, len);
  recent.words[0] = words[0];
  recent.words[1] = words[1];
  recent.len = len;
  recent.entry = entry;
  return entry;
}

// Moves the elements of from from start on to the end of to.
template <class T>
inline void qvx_CUtilSnkTreeBuilder::MoveFrom(qvx_CUtilSnkList<T> &scratch, int start, qvx_CUtilSnkList<T> &to) {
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

inline void qvx_CUtilSnkTreeBuilder::OpenChunk(qvx_CUtilSnkPos pos) {
  QVX_ASSERT(m_frames.cnt == 0 || HasOpenField());
  m_frames.Reserve(m_frames.cnt + 1);
  if (m_frames.cnt > 0 && m_frames.data[m_frames.cnt - 1].direct) Spill(m_frames.data[m_frames.cnt - 1]);
  Frame frame;
  std::memset(&frame, 0, sizeof frame);
  frame.fieldStart = m_doneFields.cnt;
  frame.serial = ++m_serialCnt;
  frame.pos = pos;
  frame.isFieldOpen = false;
  m_frames.Push(frame);
  m_fieldOpen = false;
}

inline bool qvx_CUtilSnkTreeBuilder::FindDuplicate(const Frame &frame, int name, qvx_CUtilSnkPos *firstPos) const {
  const qvx_CUtilSnkStrTable &names = m_store->m_names;
  const bool findable = names.IsFindable(name);
  for (int i = frame.fieldStart; i < m_doneFields.cnt; ++i) {
    const DoneField &done = m_doneFields.data[i];
    const bool same = findable ? done.name == name
                               : !names.IsFindable(done.name) && names.GetStr(done.name) == names.GetStr(name);
    if (same) {
      *firstPos = m_store->GetFieldPos(done.rec);
      return true;
    }
  }
  return false;
}

QVX_SNK_BUILDER_INLINE bool qvx_CUtilSnkTreeBuilder::OpenField(int name, qvx_CUtilSnkPos pos, qvx_CUtilSnkPos *firstPos) {
  Frame &frame = m_frames.data[m_frames.cnt - 1];
  if (frame.isFieldOpen) CloseField(frame);
  qvx_CUtilSnkStrTable &names = m_store->m_names;
  // A findable name is in the chunk exactly when it has its bit in the chunk's word (the first
  // 64 names of the document) or carries the chunk's mark (the others); only then, or for a name
  // that the table could not place (mark -1), are the chunk's fields looked through.
  const int mark = names.GetMark(name);
  const bool small = name < 64 && mark >= 0;
  const std::uint64_t bit = std::uint64_t{small} << (name & 63);
  const bool maybe = small ? (frame.seen & bit) != 0 : mark == frame.serial || mark < 0;
  if (maybe && FindDuplicate(frame, name, firstPos)) return false;
  frame.seen |= bit;
  frame.isFieldOpen = m_fieldOpen = true;
  frame.name = name;
  frame.prevMark = mark;
  if (!small && mark >= 0) names.SetMark(name, frame.serial);
  frame.fieldPos = pos;
  frame.direct = true;
  const qvx_CUtilSnkStore &store = *m_store;
  frame.start[qvx_CUtilSnkStore::kInts] = store.m_ints.cnt;
  frame.start[qvx_CUtilSnkStore::kFloats] = store.m_floats.cnt;
  frame.start[qvx_CUtilSnkStore::kStrs] = store.m_texts.cnt;
  frame.start[qvx_CUtilSnkStore::kChunks] = m_chunkVals.cnt;
  if (!m_toDirect) Aim(true);
  return true;
}

inline void qvx_CUtilSnkTreeBuilder::Aim(bool direct) noexcept {
  m_toDirect = direct;
  qvx_CUtilSnkStore &store = *m_store;
  m_to.ints = direct ? &store.m_ints : &m_ints;
  m_to.intPos = direct ? &store.m_intPos : &m_intPos;
  m_to.floats = direct ? &store.m_floats : &m_floats;
  m_to.floatPos = direct ? &store.m_floatPos : &m_floatPos;
  m_to.texts = direct ? &store.m_texts : &m_texts;
  m_to.strPos = direct ? &store.m_strPos : &m_strPos;
}

inline void qvx_CUtilSnkTreeBuilder::Spill(Frame &frame) {
  qvx_CUtilSnkStore &store = *m_store;
  const int ints = frame.start[qvx_CUtilSnkStore::kInts];
  const int floats = frame.start[qvx_CUtilSnkStore::kFloats];
  const int strs = frame.start[qvx_CUtilSnkStore::kStrs];
  // The field's values are the last ones in the store: nothing has come after them.
  frame.start[qvx_CUtilSnkStore::kInts] = m_ints.cnt;
  frame.start[qvx_CUtilSnkStore::kFloats] = m_floats.cnt;
  frame.start[qvx_CUtilSnkStore::kStrs] = m_texts.cnt;
  MoveFrom(store.m_intPos, ints, m_intPos);
  MoveFrom(store.m_floatPos, floats, m_floatPos);
  MoveFrom(store.m_strPos, strs, m_strPos);
  MoveFrom(store.m_ints, ints, m_ints);
  MoveFrom(store.m_floats, floats, m_floats);
  MoveFrom(store.m_texts, strs, m_texts);
  frame.direct = false;
  Aim(false);
}

inline void qvx_CUtilSnkTreeBuilder::AddStr(const char *text, int len, qvx_CUtilSnkPos pos) {
  qvx_CUtilSnkList<char> &bytes = m_store->m_bytes;
  if (len < 0 || bytes.cnt > INT_MAX - len) throw std::bad_alloc();
  m_to.strPos->Reserve(m_to.texts->cnt + 1);
  m_to.texts->Reserve(m_to.texts->cnt + 1);
  bytes.Reserve(bytes.cnt + len);
  if (len > 0) std::memcpy(bytes.data + bytes.cnt, text, static_cast<std::size_t>(len));
  m_to.texts->Push(qvx_CUtilSnkStore::Text{static_cast<std::uint32_t>(bytes.cnt), len});
  bytes.cnt += len;
  m_to.strPos->Push(pos);
}

QVX_SNK_BUILDER_INLINE void qvx_CUtilSnkTreeBuilder::CloseField(Frame &frame) {
  qvx_CUtilSnkStore &store = *m_store;
  const int cnt = store.m_fields.cnt;
  if (cnt >= store.m_fields.cap || cnt >= store.m_fieldPos.cap || m_doneFields.cnt >= m_doneFields.cap) {
    if (cnt == INT_MAX || m_doneFields.cnt == INT_MAX) throw std::bad_alloc();
    store.m_fields.Reserve(cnt + 1);
    store.m_fieldPos.Reserve(cnt + 1);
    m_doneFields.Reserve(m_doneFields.cnt + 1);
  }
  qvx_CUtilSnkStore::FieldRec &rec = store.m_fields.data[cnt];
  rec.name = frame.name;
  rec.first[qvx_CUtilSnkStore::kChunks] = store.m_chunkVals.cnt;
  if (frame.direct) {
    // The values are in the store already, where the field opened; it has no chunk values.
    rec.first[qvx_CUtilSnkStore::kInts] = frame.start[qvx_CUtilSnkStore::kInts];
    rec.first[qvx_CUtilSnkStore::kFloats] = frame.start[qvx_CUtilSnkStore::kFloats];
    rec.first[qvx_CUtilSnkStore::kStrs] = frame.start[qvx_CUtilSnkStore::kStrs];
  } else {
    rec.first[qvx_CUtilSnkStore::kInts] = store.m_ints.cnt;
    rec.first[qvx_CUtilSnkStore::kFloats] = store.m_floats.cnt;
    rec.first[qvx_CUtilSnkStore::kStrs] = store.m_texts.cnt;
    MoveFrom(m_intPos, frame.start[qvx_CUtilSnkStore::kInts], store.m_intPos);
    MoveFrom(m_floatPos, frame.start[qvx_CUtilSnkStore::kFloats], store.m_floatPos);
    MoveFrom(m_strPos, frame.start[qvx_CUtilSnkStore::kStrs], store.m_strPos);
    MoveFrom(m_ints, frame.start[qvx_CUtilSnkStore::kInts], store.m_ints);
    MoveFrom(m_floats, frame.start[qvx_CUtilSnkStore::kFloats], store.m_floats);
    MoveFrom(m_texts, frame.start[qvx_CUtilSnkStore::kStrs], store.m_texts);
    MoveFrom(m_chunkVals, frame.start[qvx_CUtilSnkStore::kChunks], store.m_chunkVals);
  }
  store.m_fields.cnt = cnt + 1;
  store.m_fieldPos.data[cnt] = frame.fieldPos;
  store.m_fieldPos.cnt = cnt + 1;
  m_doneFields.data[m_doneFields.cnt++] = DoneField{cnt, frame.name, frame.prevMark};
  frame.isFieldOpen = m_fieldOpen = false;
}

inline void qvx_CUtilSnkTreeBuilder::CloseChunk() {
  Frame &frame = m_frames.data[m_frames.cnt - 1];
  if (frame.isFieldOpen) CloseField(frame);
  qvx_CUtilSnkStore &store = *m_store;
  const int first = frame.fieldStart;
  const int cnt = m_doneFields.cnt - first;
  if (store.m_chunkFields.cnt > INT_MAX - cnt) throw std::bad_alloc();
  store.m_chunks.Reserve(store.m_chunks.cnt + 1);
  store.m_chunkPos.Reserve(store.m_chunks.cnt + 1);
  store.m_chunkFields.Reserve(store.m_chunkFields.cnt + cnt);
  if (m_frames.cnt > 1) m_chunkVals.Reserve(m_chunkVals.cnt + 1);
  store.m_chunks.Push(qvx_CUtilSnkStore::ChunkRec{store.m_chunkFields.cnt});
  store.m_chunkPos.Push(frame.pos);
  for (int i = first; i < first + cnt; ++i) {
    const DoneField &done = m_doneFields.data[i];
    store.m_chunkFields.Push(done.rec);
    if (done.name >= 64) store.m_names.SetMark(done.name, done.prevMark);
  }
  m_doneFields.cnt = first;
  --m_frames.cnt;
  if (m_frames.cnt > 0) {
    // The field that this chunk is a value of went to the scratch stacks when the chunk opened.
    m_chunkVals.Push(store.m_chunks.cnt - 1);
    Aim(false);
    m_fieldOpen = true;
  }
}
