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
// Copies are made with qvx_CUtilSnkWork::CreateChunkCopy.
//
//   qvx_CUtilSnkField *field = chunk->ObtainField("desc");
//   field->AddStr("Mesh");
#pragma once

#include <cstdint>

#include "quorvex_util/util_api.h"
#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_ptr_array.h"
#include "quorvex_util/util_str.h"
#include "util/cont/util_array.h"

class qvx_CUtilSnkField;

struct qvx_CUtilSnkPos {
  std::int32_t line;
  std::int32_t col;
};

// "SOURCE:LINE:COLUMN", or "SOURCE" when the position is unknown (line 0).
QVX_UTIL_API qvx_CUtilStr qvx_UtilSnkInfoOf(const qvx_CUtilStr &source, qvx_CUtilSnkPos pos);

class QVX_UTIL_API qvx_CUtilSnkChunk : public qvx_CUtilPtrBase {
 public:
  qvx_CUtilSnkChunk();
  ~qvx_CUtilSnkChunk() override;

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
  // are not compared; floats compare bit for bit, so nan equals nan).
  bool IsEqual(const qvx_CUtilSnkChunk *other) const;

 private:
  qvx_CUtilPtrArray<qvx_CUtilSnkField> m_fields;
  qvx_CUtilStr m_source;
  qvx_CUtilSnkPos m_pos;
};

class QVX_UTIL_API qvx_CUtilSnkField : public qvx_CUtilPtrBase {
 public:
  qvx_CUtilSnkField(const qvx_CUtilStr &name, const qvx_CUtilStr &source, qvx_CUtilSnkPos pos);
  ~qvx_CUtilSnkField() override;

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
  qvx_CUtilStr m_name;
  qvx_CUtilStr m_source;
  qvx_CUtilSnkPos m_pos;
  qvx_CUtilArray<std::int32_t> m_ints;
  qvx_CUtilArray<double> m_floats;
  qvx_CUtilArray<qvx_CUtilStr> m_strs;
  qvx_CUtilPtrArray<qvx_CUtilSnkChunk> m_chunks;
  qvx_CUtilArray<qvx_CUtilSnkPos> m_intPos;
  qvx_CUtilArray<qvx_CUtilSnkPos> m_floatPos;
  qvx_CUtilArray<qvx_CUtilSnkPos> m_strPos;
};
