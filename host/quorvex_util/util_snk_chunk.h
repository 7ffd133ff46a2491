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
// Lookups by name take constant time also in a chunk of many fields (an index is made the first
// time a chunk of more than a few fields is searched), so building a chunk field by field with
// ObtainField is linear.
//
//   qvx_CUtilSnkField *field = chunk->ObtainField("desc");
//   field->AddStr("Mesh");
#pragma once

#include <cstdint>

#include "quorvex_util/util_api.h"
#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_snk_list.h"
#include "quorvex_util/util_str.h"
#include "util/cont/util_array.h"

class qvx_CUtilSnkField;
class qvx_CUtilSnkMake;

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

  void IndexFields() const;

  qvx_CUtilSnkList<qvx_CUtilSnkField *> m_fields;  // one reference each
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
  // The string values, as a range-checked array.
  const qvx_CUtilArray<qvx_CUtilStr> &GetStrArray() const noexcept;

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

  qvx_CUtilStr m_name;
  qvx_CUtilStr m_source;
  qvx_CUtilSnkPos m_pos;
  qvx_CUtilArray<qvx_CUtilStr> m_strs;
  qvx_CUtilSnkList<std::int32_t> m_ints;
  qvx_CUtilSnkList<double> m_floats;
  qvx_CUtilSnkList<qvx_CUtilSnkChunk *> m_chunks;  // one reference each
  // The positions of the first values of each list (all of them for a text document, none for
  // a binary one); a value past the end of its position list stands at {0, 0}.
  qvx_CUtilSnkList<qvx_CUtilSnkPos> m_intPos;
  qvx_CUtilSnkList<qvx_CUtilSnkPos> m_floatPos;
  qvx_CUtilSnkList<qvx_CUtilSnkPos> m_strPos;
};
