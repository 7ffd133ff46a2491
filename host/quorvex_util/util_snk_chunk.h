// The structured-data (snk) tree.
//
// qvx_CUtilSnkChunk: a counted node; an ordered list of fields with unique names.
// qvx_CUtilSnkField: a counted, named field of a chunk. It keeps its values in four lists by
// kind, in this order: ints (32-bit signed), floats (double), strings and chunks; within a list
// the values keep their order. A field may hold no values at all.
//
// Every chunk and every value knows where it came from: the source name (one string shared by
// the whole tree read from one document, usually its path) and a position (line and column,
// 1-based; 0 when the document has no lines, as a binary one). Positions are numbers; the info
// string "FILE:LINE:COLUMN" (or "FILE" without a position) is made only when someone asks
// for it. A chunk's position is that of its opening brace, or 1:1 for a document's root; a
// field's is that of its name.
//
// Ownership: a chunk holds one reference to each of its fields, a field one to each chunk value.
// Copies are made with qvx_CUtilSnkWork::CreateChunkCopy. A tree is a tree: no chunk may be a
// value inside itself. Readers and writers refuse chunks nested deeper than
// qvx_UtilSnkMaxDepth; copying, comparing and destroying a tree recurse once per level.
//
// A tree read from a document is kept in compact arrays that the whole tree shares; its chunks
// and fields are made from them the first time someone reaches them (GetFieldAt, FindField,
// GetChunkAt), and its strings the first time someone asks for them as strings (GetStrAt,
// GetStrArray: then the field makes all of its strings at once). So a document read for
// detection pays for the few fields that its conditions look at, not for the rest. These
// calls may therefore throw std::bad_alloc; a chunk or field made once stays made, and every
// call answers the same object. The arrays go when the last chunk and field made from them
// have gone. A field that is changed takes its own copy of its values first.
//
// Lookups by name take constant time also in a chunk of many fields (an index is made the first
// time a chunk of more than a few fields is searched), so building a chunk field by field with
// ObtainField is linear.
//
//   qvx_CUtilSnkField *field = chunk->ObtainField("desc");
//   field->AddStr("Mesh");
#pragma once

#include <cstddef>
#include <cstdint>

#include "quorvex_util/util_api.h"
#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_snk_list.h"
#include "quorvex_util/util_str.h"
#include "util/cont/util_array.h"

class qvx_CUtilSnkField;
class qvx_CUtilSnkMake;
class qvx_CUtilSnkStore;

// The deepest nesting that readers accept and writers write: chunk values inside chunk values,
// counted from the document's root (whose own fields are at depth 0).
constexpr int qvx_UtilSnkMaxDepth = 256;

struct qvx_CUtilSnkPos {
  std::int32_t line;
  std::int32_t col;
};

// "SOURCE:LINE:COLUMN", or "SOURCE" when the position is unknown (line 0).
QVX_UTIL_API qvx_CUtilStr qvx_UtilSnkInfoOf(const qvx_CUtilStr &source, qvx_CUtilSnkPos pos);

class QVX_UTIL_API qvx_CUtilSnkChunk : public qvx_CUtilPtrBase {
 public:
  qvx_CUtilSnkChunk() noexcept;
  ~qvx_CUtilSnkChunk() override;
  qvx_CUtilSnkChunk(const qvx_CUtilSnkChunk &) = delete;
  qvx_CUtilSnkChunk &operator=(const qvx_CUtilSnkChunk &) = delete;

  int GetFieldCnt() const noexcept;
  // The field at index in the order of addition; range-checked (qvx_CUtilArrayOutOfRange).
  qvx_CUtilSnkField *GetFieldAt(int index) const;
  // The field called name, or null.
  qvx_CUtilSnkField *FindField(const qvx_CUtilCoStr &name) const;
  // The index of the field called name, or -1.
  int FindFieldIndex(const qvx_CUtilCoStr &name) const;
  // The field called name; when there is none, a new one without values is appended, located
  // at pos (in this chunk's source).
  qvx_CUtilSnkField *ObtainField(const qvx_CUtilCoStr &name, qvx_CUtilSnkPos pos = qvx_CUtilSnkPos{0, 0});

  const qvx_CUtilStr &GetSource() const noexcept { return m_source; }
  qvx_CUtilSnkPos GetPos() const noexcept { return m_pos; }
  void SetLoc(const qvx_CUtilStr &source, qvx_CUtilSnkPos pos) noexcept;
  qvx_CUtilStr GetInfo() const { return qvx_UtilSnkInfoOf(m_source, m_pos); }

  // Same fields in the same order, each with equal values in every list (positions and sources
  // are not compared; floats compare bit for bit, except that every nan equals every nan, so
  // that 0.0 and -0.0 differ and a tree with a nan equals itself read back from text). False
  // for a null other.
  bool IsEqual(const qvx_CUtilSnkChunk *other) const;

 private:
  friend class qvx_CUtilSnkMake;
  friend class qvx_CUtilSnkStore;

  // The name of the field at index, without making the field.
  const qvx_CUtilStr &NameAt(int index) const noexcept;
  void IndexFields() const;

  // A chunk made from a store shows the fields of its record first, each made on first use.
  qvx_CUtilSnkStore *m_store;
  std::int32_t m_rec;
  // One reference each; null for a field of the record that is not made yet.
  mutable qvx_CUtilSnkList<qvx_CUtilSnkField *> m_fields;
  // Open addressing over the field names (slot: field index + 1, 0 free), made on the first
  // search of a chunk of many fields; m_index.cnt is the number of fields indexed so far.
  mutable qvx_CUtilSnkList<std::int32_t> m_index;
  qvx_CUtilStr m_source;
  qvx_CUtilSnkPos m_pos;
};

class QVX_UTIL_API qvx_CUtilSnkField : public qvx_CUtilPtrBase {
 public:
  qvx_CUtilSnkField(const qvx_CUtilStr &name, const qvx_CUtilStr &source, qvx_CUtilSnkPos pos) noexcept;
  ~qvx_CUtilSnkField() override;
  qvx_CUtilSnkField(const qvx_CUtilSnkField &) = delete;
  qvx_CUtilSnkField &operator=(const qvx_CUtilSnkField &) = delete;

  const qvx_CUtilStr &GetName() const noexcept;
  const qvx_CUtilStr &GetSource() const noexcept;
  qvx_CUtilSnkPos GetPos() const noexcept;
  qvx_CUtilStr GetInfo() const;

  int GetIntCnt() const noexcept;
  int GetFloatCnt() const noexcept;
  int GetStrCnt() const noexcept;
  int GetChunkCnt() const noexcept;
  int GetValCnt() const noexcept;

  // Values by index within their list; range-checked (qvx_CUtilArrayOutOfRange).
  std::int32_t GetIntAt(int index) const;
  double GetFloatAt(int index) const;
  qvx_CUtilStr GetStrAt(int index) const;
  qvx_CUtilSnkChunk *GetChunkAt(int index) const;
  // The string values, as a range-checked array (made on the first call: may throw std::bad_alloc).
  const qvx_CUtilArray<qvx_CUtilStr> &GetStrArray() const;

  // Where each value stands in the source (a chunk value locates itself: GetChunkAt(i)->GetPos()).
  qvx_CUtilSnkPos GetIntPos(int index) const;
  qvx_CUtilSnkPos GetFloatPos(int index) const;
  qvx_CUtilSnkPos GetStrPos(int index) const;

  void AddInt(std::int32_t value, qvx_CUtilSnkPos pos = qvx_CUtilSnkPos{0, 0});
  void AddFloat(double value, qvx_CUtilSnkPos pos = qvx_CUtilSnkPos{0, 0});
  void AddStr(const qvx_CUtilStr &value, qvx_CUtilSnkPos pos = qvx_CUtilSnkPos{0, 0});
  // Takes a reference to chunk (which must not be null).
  void AddChunk(qvx_CUtilSnkChunk *chunk);
  // Empties the four lists.
  void RemoveAllVals() noexcept;

 private:
  friend class qvx_CUtilSnkMake;
  friend class qvx_CUtilSnkStore;

  // The value lists, by kind (the order of qvx_CUtilSnkStore's kinds).
  enum Kind { kInts, kFloats, kStrs, kChunks, kKindCnt };
  // The parts of the field's own block, in their order (eight-byte elements first).
  enum Part { kPartFloats, kPartChunks, kPartFloatPos, kPartStrPos, kPartIntPos, kPartInts, kPartCnt };

  // Where part starts in a block laid out for caps and posMask (at kPartCnt: the block's size),
  // for a layout whose size BlockSize has checked.
  static std::size_t PartAt(const std::int32_t *caps, unsigned posMask, int part) noexcept {
    std::size_t at = 0;
    if (part > kPartFloats) at += static_cast<std::size_t>(caps[kFloats]) * sizeof(double);
    if (part > kPartChunks) at += static_cast<std::size_t>(caps[kChunks]) * sizeof(qvx_CUtilSnkChunk *);
    if (part > kPartFloatPos && (posMask & (1u << kFloats)))
      at += static_cast<std::size_t>(caps[kFloats]) * sizeof(qvx_CUtilSnkPos);
    if (part > kPartStrPos && (posMask & (1u << kStrs)))
      at += static_cast<std::size_t>(caps[kStrs]) * sizeof(qvx_CUtilSnkPos);
    if (part > kPartIntPos && (posMask & (1u << kInts)))
      at += static_cast<std::size_t>(caps[kInts]) * sizeof(qvx_CUtilSnkPos);
    if (part > kPartInts) at += static_cast<std::size_t>(caps[kInts]) * sizeof(std::int32_t);
    return at;
  }
  // The size of a block laid out for caps and posMask; std::bad_alloc when it passes INT_MAX.
  static std::size_t BlockSize(const std::int32_t *caps, unsigned posMask);
  // The capacities of the lists, kept in front of the block.
  const std::int32_t *Caps() const noexcept { return reinterpret_cast<const std::int32_t *>(m_block) - kKindCnt; }
  // A list of the own block; null when there is no block (and so no values).
  template <class T>
  T *ListOf(int part) const noexcept {
    return m_block ? reinterpret_cast<T *>(m_block + PartAt(Caps(), m_posMask, part)) : nullptr;
  }
  void MakeStrs() const;
  // Makes room for one more value of kind, and for its position when pos is known.
  void Prepare(Kind kind, qvx_CUtilSnkPos pos);
  // Moves the lists into a new block of the field's own, laid out for caps and posMask.
  void Relayout(const std::int32_t *caps, unsigned posMask);
  // Gives a field made from a store a copy of its values, so that they can change.
  void Detach();
  qvx_CUtilSnkPos PosAt(Kind kind, int index) const noexcept;

  // A field made from a store shows the values of its record (m_viewChunks holds the chunk
  // values made so far) until it is changed; then its values are in m_block.
  qvx_CUtilSnkStore *m_store;
  std::int32_t m_rec;
  mutable qvx_CUtilSnkList<qvx_CUtilSnkChunk *> m_viewChunks;  // one reference each, or null
  qvx_CUtilStr m_name;
  qvx_CUtilStr m_source;
  qvx_CUtilSnkPos m_pos;
  // The field's own block (null until it has values): the capacities of the kinds, then the
  // floats, chunk values (one reference each), the positions of the kinds in m_posMask (one
  // for each value, {0, 0} where none was given) and the ints. The strings are in m_strs.
  char *m_block;
  std::int32_t m_cnt[kKindCnt];  // of ints, floats and chunks (strings: m_strs)
  unsigned char m_posMask;       // bit 1 << kind
  mutable bool m_strsMade;       // m_strs holds the strings (always, once the field has its own values)
  mutable qvx_CUtilArray<qvx_CUtilStr> m_strs;
};
