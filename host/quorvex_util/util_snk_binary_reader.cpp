#include "quorvex_util/util_snk_binary_reader.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_snk_binary_format.h"
#include "quorvex_util/util_snk_list.h"
#include "quorvex_util/util_snk_store.h"
#include "quorvex_util/util_snk_syntax.h"
#include "quorvex_util/util_str_util.h"

namespace {

// Room that the lists keep beyond their elements, so that short copies move whole 32-byte blocks.
constexpr int kCopySlack = 32;

// Makes room for more elements after those that list has, and kCopySlack bytes beyond. more is at
// most what is left of the input, but the sum can pass INT_MAX in a long document.
template <class T>
inline void Grow(qvx_CUtilSnkList<T> &list, int more) {
  constexpr int slack = (kCopySlack + static_cast<int>(sizeof(T)) - 1) / static_cast<int>(sizeof(T));
  if (more <= list.cap - list.cnt - slack) return;
  if (list.cnt > INT_MAX - slack - more) throw std::bad_alloc();
  list.Reserve(list.cnt + more + slack);
}

// Copies len bytes from the input at from (which has room bytes from there on) to a list's room
// at to (which has len + kCopySlack bytes): most lists and strings are short, and a few 32-byte
// moves (a little past the end on both sides) beat a call and its branches on the length.
inline void CopyBytes(void *to, const unsigned char *from, std::size_t len, std::ptrdiff_t room) {
  char *d = static_cast<char *>(to);
  if (len <= 256 && room >= static_cast<std::ptrdiff_t>(len) + kCopySlack) {
    for (std::size_t i = 0; i < len; i += 32) std::memcpy(d + i, from + i, 32);
  } else if (len > 0) {
    std::memcpy(d, from, len);
  }
}

// cnt values of sizeof(T) bytes each, little-endian at bytes, after the elements of list, which
// has room for them.
template <class T, class Bits>
inline void AppendLe(qvx_CUtilSnkList<T> &list, const unsigned char *bytes, int cnt, std::ptrdiff_t room) {
  static_assert(sizeof(T) == sizeof(Bits), "a value is its bits");
  T *to = list.data + list.cnt;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  CopyBytes(to, bytes, sizeof(T) * static_cast<std::size_t>(cnt), room);
#else
  (void)room;
  for (int i = 0; i < cnt; ++i, bytes += sizeof(T)) {
    Bits bits = 0;
    for (std::size_t b = sizeof(T); b-- > 0;) bits = bits << 8 | bytes[b];
    std::memcpy(to + i, &bits, sizeof(T));
  }
#endif
  list.cnt += cnt;
}

// Reads a document into a store in the document's order: a chunk's record and its field slots
// are made when it opens (its number of fields comes first), a field's record when it opens,
// before its values (its chunk values come after all its other values, and their number first).
// So every record's values begin where the previous record's end, and nothing is moved once
// read. An error leaves the slots of the open chunks and fields that reading did not reach;
// Finish cuts them out, so that the partial tree is what was read.
class BinaryReader {
 public:
  BinaryReader(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &source, const char *data, int size)
      : m_handler(handler),
        m_source(source),
        m_begin(reinterpret_cast<const unsigned char *>(data)),
        m_p(m_begin),
        m_end(m_begin + size),
        m_store(qvx_CUtilSnkStore::Create(source, false)),
        m_fieldHoleCnt(0),
        m_valHoleCnt(0) {
    try {
      m_store->ReserveFor(size);
    } catch (...) {
      m_store->Release();
      throw;
    }
  }
  ~BinaryReader() { m_store->Release(); }
  BinaryReader(const BinaryReader &) = delete;
  BinaryReader &operator=(const BinaryReader &) = delete;

  // Reads the whole document or up to the first error (reported); false after an error.
  bool ReadAll();
  // The root, with what has been read.
  qvx_CUtilPtr<qvx_CUtilSnkChunk> Finish();

 private:
  // Slots that an error left unfilled: the rest of an open chunk's field slots in m_chunkFields,
  // or of an open field's chunk values in m_chunkVals.
  struct Hole {
    int at;
    int len;
  };
  // The mark that a name had before a field of the chunk being read set it.
  struct PrevMark {
    std::int32_t entry;
    int mark;
  };

  int Left() const { return static_cast<int>(m_end - m_p); }
  bool ReadVarint(int *value, const char *what) {
    // Most varints are one byte.
    if (m_p < m_end && *m_p < 0x80) {
      *value = *m_p++;
      return true;
    }
    return ReadLongVarint(value, what);
  }
  bool ReadLongVarint(int *value, const char *what);
  // A count of things that take at least bytesEach bytes each, checked against what is left.
  bool ReadCount(int *cnt, const char *what, int bytesEach) {
    if (!ReadVarint(cnt, what)) return false;
    if (static_cast<long long>(*cnt) * bytesEach > Left()) return Truncated(what);
    return true;
  }
  // The count of a kind's list at p, which the kinds byte says is there: one value at the least,
  // each of bytesEach bytes. p moves past it.
  bool ReadListCount(int *cnt, const char *what, int bytesEach, const unsigned char *&p) {
    // Mostly one byte, for a list that fits what is left.
    if (p < m_end && *p - 1u < 0x7Fu && static_cast<long long>(*p) * bytesEach <= m_end - p - 1) {
      *cnt = *p++;
      return true;
    }
    const unsigned char *at = p;
    m_p = p;
    if (!ReadCount(cnt, what, bytesEach)) return false;
    p = m_p;
    return *cnt > 0 || BadData("a kind without values", at);
  }
  // A kind's list of ints or floats (sizeof(T) bytes each) at p, after the values that list has.
  template <class T, class Bits>
  bool ReadNumbers(qvx_CUtilSnkList<T> &list, const char *what, const unsigned char *&p) {
    int cnt = 0;
    if (!ReadListCount(&cnt, what, static_cast<int>(sizeof(T)), p)) return false;
    Grow(list, cnt);
    AppendLe<T, Bits>(list, p, cnt, m_end - p);
    p += sizeof(T) * static_cast<std::size_t>(cnt);
    return true;
  }
  // Reads the fields of the chunk whose record is chunk (made already), depth levels inside
  // the root.
  bool ReadChunk(std::int32_t chunk, int depth);
  // Reads the name that number (not met before) brings, and adds it to m_names.
  bool ReadNewName(int number, const unsigned char *at);
  // Whether one of the first cnt fields in slots of the chunk being read is called entry, a name
  // that no lookup finds (and so no mark tells).
  bool HasUnfindable(int slots, int cnt, std::int32_t entry) const;
  static void Cut(qvx_CUtilSnkList<std::int32_t> &list, const Hole *holes, int holeCnt);
  static void MoveBack(std::int32_t &index, const Hole *holes, int *next, int *shift);

  bool Fail(const char *ident, const char *text, const qvx_CUtilStr &what, const unsigned char *at);
  bool Truncated(const char *what) {
    return Fail("util/snk/util_snk_binary.truncated", "The binary snk document ends early: expected [1] at byte [2].",
                qvx_CUtilStr(what), m_p);
  }
  bool BadData(const char *what, const unsigned char *at) {
    return Fail("util/snk/util_snk_binary.bad_data", "Malformed binary snk document: [1] at byte [2].",
                qvx_CUtilStr(what), at);
  }

  qvx_CUtilMsgHandler *m_handler;
  qvx_CUtilStr m_source;
  const unsigned char *const m_begin;
  const unsigned char *m_p;
  const unsigned char *const m_end;
  qvx_CUtilSnkStore *m_store;
  // By name number: its entry in the store's name table, or ~entry for one that no lookup finds.
  qvx_CUtilSnkList<std::int32_t> m_names;
  // Of the open chunks' fields, innermost last; a chunk gives them back as it closes.
  qvx_CUtilSnkList<PrevMark> m_prevMarks;
  // Innermost first: one of each kind at most for each open chunk.
  Hole m_fieldHoles[qvx_UtilSnkMaxDepth + 1];
  int m_fieldHoleCnt;
  Hole m_valHoles[qvx_UtilSnkMaxDepth + 1];
  int m_valHoleCnt;
};

bool BinaryReader::ReadAll() {
  m_store->m_chunks.Push(qvx_CUtilSnkStore::ChunkRec{0});
  const unsigned char *signature = reinterpret_cast<const unsigned char *>(qvx_UtilSnkBinarySignature());
  const int sigLen = Left() < qvx_UtilSnkBinarySignatureLen ? Left() : qvx_UtilSnkBinarySignatureLen;
  if (std::memcmp(m_p, signature, static_cast<std::size_t>(sigLen)) != 0)
    return Fail("util/snk/util_snk_binary.bad_signature",
                "Not a binary snk document: expected [1] (the signature) at byte [2].",
                qvx_CUtilStr("89 53 4E 4B 0D 0A 1A 0A"), m_p);
  m_p += sigLen;
  if (sigLen < qvx_UtilSnkBinarySignatureLen) return Truncated("the rest of the signature");
  if (m_p == m_end) return Truncated("the version byte");
  if (*m_p != qvx_UtilSnkBinaryVersion)
    return Fail("util/snk/util_snk_binary.bad_version", "Unknown binary snk version [1] at byte [2]: expected 1.",
                qvx_CUtilStrUtil::StrOfIntps(*m_p, 0, 0), m_p);
  ++m_p;
  if (!ReadChunk(0, 0)) return false;
  if (m_p != m_end)
    return Fail("util/snk/util_snk_binary.trailing_data",
                "The binary snk document goes on after its root chunk: expected [1] at byte [2].",
                qvx_CUtilStr("the end"), m_p);
  return true;
}

bool BinaryReader::ReadLongVarint(int *value, const char *what) {
  const unsigned char *start = m_p;
  std::uint32_t result = 0;
  for (int shift = 0; shift < 35; shift += 7) {
    if (m_p == m_end) return Truncated(what);
    const unsigned char byte = *m_p++;
    if (shift == 28 && byte > 0x07) return BadData("a varint of 2^31 or more", start);
    result |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) {
      *value = static_cast<int>(result);
      return true;
    }
  }
  return BadData("a varint longer than 5 bytes", start);
}

bool BinaryReader::ReadChunk(std::int32_t chunk, int depth) {
  int fieldCnt = 0;
  // A field takes two bytes at the least: its name number and its kinds.
  if (!ReadCount(&fieldCnt, "the number of fields", 2)) return false;
  qvx_CUtilSnkStore &store = *m_store;
  qvx_CUtilSnkStrTable &names = store.m_names;
  Grow(store.m_chunkFields, fieldCnt);
  Grow(m_prevMarks, fieldCnt);
  const int slots = store.m_chunkFields.cnt;
  store.m_chunkFields.cnt += fieldCnt;
  const int prevBase = m_prevMarks.cnt;
  // Chunk records are numbered from 0: a mark of 0 is no chunk's.
  const int serial = chunk + 1;
  int filled = 0;  // field slots
  // An error in the chunk: the slots not filled stay for Finish to cut out.
  auto failed = [&]() {
    if (filled < fieldCnt) m_fieldHoles[m_fieldHoleCnt++] = Hole{slots + filled, fieldCnt - filled};
    return false;
  };
  // The read position lives in a local while the loop runs (the stores into the lists could
  // otherwise alias it), and goes back to m_p around every call that reads or reports.
  const unsigned char *p = m_p;
  const unsigned char *const end = m_end;
  std::uint64_t seen = 0;  // the names below 64 that the chunk has (others carry a mark)
  for (int i = 0; i < fieldCnt; ++i) {
    const unsigned char *fieldAt = p;
    int number;
    if (p < end && *p < 0x80) {
      number = *p++;
    } else {
      m_p = p;
      if (!ReadLongVarint(&number, "a field name")) return failed();
      p = m_p;
    }
    if (number >= m_names.cnt) {
      m_p = p;
      if (!ReadNewName(number, fieldAt)) return failed();
      p = m_p;
    }
    const std::int32_t code = m_names.data[number];
    const std::int32_t entry = code >= 0 ? code : ~code;
    bool duplicate;
    if (code >= 0 && code < 64) {
      // The first names of a document (all of most) have a bit each in this chunk's word.
      const std::uint64_t bit = std::uint64_t{1} << code;
      duplicate = (seen & bit) != 0;
      seen |= bit;
    } else if (code >= 0) {
      const int mark = names.GetMark(entry);
      duplicate = mark == serial;
      if (!duplicate) {
        m_prevMarks.data[m_prevMarks.cnt++] = PrevMark{entry, mark};
        names.SetMark(entry, serial);
      }
    } else {
      duplicate = HasUnfindable(slots, filled, entry);
    }
    if (duplicate) {
      m_p = p;
      Fail("util/snk/util_snk_binary.duplicate_name",
           "The field \"[1]\" at byte [2] is in its chunk already: names are unique within a chunk.",
           names.GetStr(entry), fieldAt);
      return failed();
    }
    // Room for the field's record here: the chunk values of earlier fields have added theirs.
    if (store.m_fields.cnt == store.m_fields.cap) Grow(store.m_fields, 1);
    qvx_CUtilSnkStore::FieldRec &rec = store.m_fields.data[store.m_fields.cnt];
    rec.name = entry;
    rec.first[qvx_CUtilSnkStore::kInts] = store.m_ints.cnt;
    rec.first[qvx_CUtilSnkStore::kFloats] = store.m_floats.cnt;
    rec.first[qvx_CUtilSnkStore::kStrs] = store.m_texts.cnt;
    rec.first[qvx_CUtilSnkStore::kChunks] = store.m_chunkVals.cnt;
    store.m_chunkFields.data[slots + i] = store.m_fields.cnt++;
    filled = i + 1;

    if (p == end) {
      m_p = p;
      Truncated("the kinds byte");
      return failed();
    }
    const int kinds = *p;
    if (kinds & ~0x0F) {
      m_p = p;
      BadData("unknown kind bits", p);
      return failed();
    }
    ++p;
    if (kinds == 0) continue;
    // Each list: its count (one byte mostly: the long and the faulty ones go the slow way) and
    // its values.
    if (kinds & qvx_UtilSnkBinaryKindInts) {
      if (!ReadNumbers<std::int32_t, std::uint32_t>(store.m_ints, "ints", p)) return failed();
    }
    if (kinds & qvx_UtilSnkBinaryKindFloats) {
      if (!ReadNumbers<double, std::uint64_t>(store.m_floats, "floats", p)) return failed();
    }
    if (kinds & qvx_UtilSnkBinaryKindStrs) {
      int cnt;
      if (!ReadListCount(&cnt, "strings", 1, p)) return failed();
      Grow(store.m_texts, cnt);
      qvx_CUtilSnkList<char> &bytes = store.m_bytes;
      for (int k = 0; k < cnt; ++k) {
        int len;
        if (p < end && *p < 0x80 && *p < end - p) {
          len = *p++;
        } else {
          m_p = p;
          if (!ReadCount(&len, "the bytes of a string", 1)) return failed();
          p = m_p;
        }
        Grow(bytes, len);
        CopyBytes(bytes.data + bytes.cnt, p, static_cast<std::size_t>(len), end - p);
        // Counted one by one: a partial tree holds the strings read before an error.
        store.m_texts.data[store.m_texts.cnt++] = qvx_CUtilSnkStore::Text{static_cast<std::uint32_t>(bytes.cnt), len};
        bytes.cnt += len;
        p += len;
      }
    }
    if (kinds & qvx_UtilSnkBinaryKindChunks) {
      const unsigned char *at = p;
      int cnt;
      if (!ReadListCount(&cnt, "chunks", 1, p)) return failed();
      if (depth >= qvx_UtilSnkMaxDepth) {
        m_p = p;
        Fail("util/snk/util_snk_binary.too_deep", "Chunks nest deeper than [1] levels at byte [2].",
             qvx_CUtilStrUtil::StrOfIntps(qvx_UtilSnkMaxDepth, 0, 0), at);
        return failed();
      }
      Grow(store.m_chunkVals, cnt);
      const int vals = store.m_chunkVals.cnt;
      store.m_chunkVals.cnt += cnt;
      m_p = p;
      for (int k = 0; k < cnt; ++k) {
        const std::int32_t value = store.m_chunks.cnt;
        store.m_chunks.Push(qvx_CUtilSnkStore::ChunkRec{store.m_chunkFields.cnt});
        store.m_chunkVals.data[vals + k] = value;
        if (!ReadChunk(value, depth + 1)) {
          if (k + 1 < cnt) m_valHoles[m_valHoleCnt++] = Hole{vals + k + 1, cnt - k - 1};
          return failed();
        }
      }
      p = m_p;
    }
  }
  m_p = p;
  // The names get back the marks that they had before this chunk.
  for (int i = prevBase; i < m_prevMarks.cnt; ++i) names.SetMark(m_prevMarks.data[i].entry, m_prevMarks.data[i].mark);
  m_prevMarks.cnt = prevBase;
  return true;
}

bool BinaryReader::ReadNewName(int number, const unsigned char *at) {
  if (number > m_names.cnt) return BadData("a name number never given", at);
  int len = 0;
  if (!ReadCount(&len, "the bytes of a name", 1)) return false;
  const char *text = reinterpret_cast<const char *>(m_p);
  if (!qvx_UtilSnkIsName(text, len))
    return Fail("util/snk/util_snk_binary.bad_name",
                "The field name \"[1]\" at byte [2] is not a name: expected [A-Za-z_][A-Za-z0-9_]*, not true, false, "
                "inf or nan.",
                qvx_CUtilStr(text, len > 40 ? 40 : len), m_p);
  qvx_CUtilSnkStrTable &names = m_store->m_names;
  m_names.Reserve(m_names.cnt + 1);
  const int entry = names.Intern(text, len);
  m_names.Push(names.IsFindable(entry) ? entry : ~entry);
  m_p += len;
  return true;
}

bool BinaryReader::HasUnfindable(int slots, int cnt, std::int32_t entry) const {
  const qvx_CUtilSnkStore &store = *m_store;
  const qvx_CUtilSnkStrTable &names = store.m_names;
  for (int i = 0; i < cnt; ++i) {
    const std::int32_t other = store.m_fields.data[store.m_chunkFields.data[slots + i]].name;
    if (!names.IsFindable(other) && names.GetStr(other) == names.GetStr(entry)) return true;
  }
  return false;
}

// Removes the holes (innermost first, so at falling offsets, and apart) from list.
void BinaryReader::Cut(qvx_CUtilSnkList<std::int32_t> &list, const Hole *holes, int holeCnt) {
  if (holeCnt == 0) return;
  int to = holes[holeCnt - 1].at;
  for (int h = holeCnt - 1; h >= 0; --h) {
    const int from = holes[h].at + holes[h].len;
    const int end = h > 0 ? holes[h - 1].at : list.cnt;
    std::memmove(list.data + to, list.data + from, sizeof(std::int32_t) * static_cast<std::size_t>(end - from));
    to += end - from;
  }
  list.cnt = to;
}

// Moves index back by the holes that end at or before it; indices come in rising order, *next
// is the hole to look at next (from the last) and *shift the length of those passed.
void BinaryReader::MoveBack(std::int32_t &index, const Hole *holes, int *next, int *shift) {
  while (*next >= 0 && holes[*next].at + holes[*next].len <= index) *shift += holes[(*next)--].len;
  index -= *shift;
}

qvx_CUtilPtr<qvx_CUtilSnkChunk> BinaryReader::Finish() {
  qvx_CUtilSnkStore &store = *m_store;
  if (m_fieldHoleCnt > 0) {
    Cut(store.m_chunkFields, m_fieldHoles, m_fieldHoleCnt);
    int next = m_fieldHoleCnt - 1, shift = 0;
    for (int i = 0; i < store.m_chunks.cnt; ++i)
      MoveBack(store.m_chunks.data[i].firstField, m_fieldHoles, &next, &shift);
  }
  if (m_valHoleCnt > 0) {
    Cut(store.m_chunkVals, m_valHoles, m_valHoleCnt);
    int next = m_valHoleCnt - 1, shift = 0;
    for (int i = 0; i < store.m_fields.cnt; ++i)
      MoveBack(store.m_fields.data[i].first[qvx_CUtilSnkStore::kChunks], m_valHoles, &next, &shift);
  }
  return store.FinishBuilding(0);
}

bool BinaryReader::Fail(const char *ident, const char *text, const qvx_CUtilStr &what, const unsigned char *at) {
  qvx_CUtilMsg msg(ident, text);
  msg.AddInfo(m_source);
  msg.AddInfo(what);
  msg.AddInfo(qvx_CUtilStrUtil::StrOfIntps(static_cast<int>(at - m_begin), 0, 0));
  qvx_CUtilMsgHandler::ReportTo(m_handler, qvx_UtilMsgSevError, msg);
  return false;
}

}  // namespace

qvx_CUtilPtr<qvx_CUtilSnkChunk> qvx_CUtilSnkBinaryReader::Read(qvx_CUtilMsgHandler *handler,
                                                               const qvx_CUtilStr &source, const char *data, int size,
                                                               bool keepPartial) {
  BinaryReader reader(handler, source, data, size > 0 ? size : 0);
  if (!reader.ReadAll() && !keepPartial) return nullptr;
  return reader.Finish();
}
