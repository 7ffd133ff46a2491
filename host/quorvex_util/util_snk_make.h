// qvx_CUtilSnkMake: makes a field with its values in one go, and reads a field's values in
// place, whether the field shows a document's store or holds its own. Internal to
// quorvex_util: the copy, the comparison and the writers use it.
//
// The writers reach every chunk and field of a tree; a document read from a file would stay
// made whole after one write (several times the size of its store). qvx_CUtilSnkVisitField and
// qvx_CUtilSnkVisitChunk make what nobody had reached yet only for the writer's visit, and let it
// go again when the visit ends, unless someone else took a reference meanwhile.
#pragma once

#include <cstdint>

#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_snk_chunk.h"
#include "quorvex_util/util_str.h"

class qvx_CUtilSnkMake {
 public:
  // A field's values: each list is cnt elements at its pointer (null when cnt is 0); a
  // position list is null or as long as its value list. Chunk values hold their references
  // where they come from; a field made from these takes one of its own to each.
  struct Vals {
    const std::int32_t *ints = nullptr;
    int intCnt = 0;
    const qvx_CUtilSnkPos *intPos = nullptr;
    const double *floats = nullptr;
    int floatCnt = 0;
    const qvx_CUtilSnkPos *floatPos = nullptr;
    const qvx_CUtilStr *strs = nullptr;
    int strCnt = 0;
    const qvx_CUtilSnkPos *strPos = nullptr;
    qvx_CUtilSnkChunk *const *chunks = nullptr;
    int chunkCnt = 0;
  };
  // The bytes of a string value.
  struct Text {
    const char *text;
    int len;
  };

  // A field of its own holding vals, in one block of exactly their size. Throws
  // std::bad_alloc, leaving nothing behind.
  static qvx_CUtilPtr<qvx_CUtilSnkField> NewField(const qvx_CUtilStr &name, const qvx_CUtilStr &source,
                                                  qvx_CUtilSnkPos pos, const Vals &vals);
  // Appends field to chunk, taking a reference, without looking for a field of the same name:
  // the caller has made sure there is none. Throws std::bad_alloc.
  static void AppendField(qvx_CUtilSnkChunk *chunk, qvx_CUtilSnkField *field);

  // The values of field as they stand (its strings made; chunks are left out: GetChunkAt).
  static Vals ValsOf(const qvx_CUtilSnkField *field);
  // The bytes of string value index, without making the field's strings.
  static Text TextAt(const qvx_CUtilSnkField *field, int index) noexcept;

  // Field index of chunk (chunk value index of field); *fresh tells whether nobody had reached
  // it before, so that the visit lets it go (Forget...) when it ends. Throws std::bad_alloc.
  static qvx_CUtilSnkField *FieldToVisit(const qvx_CUtilSnkChunk *chunk, int index, bool *fresh);
  static void ForgetField(const qvx_CUtilSnkChunk *chunk, int index) noexcept;
  static qvx_CUtilSnkChunk *ChunkToVisit(const qvx_CUtilSnkField *field, int index, bool *fresh);
  static void ForgetChunk(const qvx_CUtilSnkField *field, int index) noexcept;
};

class qvx_CUtilSnkVisitField {
 public:
  qvx_CUtilSnkVisitField(const qvx_CUtilSnkChunk *chunk, int index)
      : m_chunk(chunk), m_index(index), m_fresh(false), m_field(qvx_CUtilSnkMake::FieldToVisit(chunk, index, &m_fresh)) {}
  ~qvx_CUtilSnkVisitField() {
    if (m_fresh) qvx_CUtilSnkMake::ForgetField(m_chunk, m_index);
  }
  qvx_CUtilSnkVisitField(const qvx_CUtilSnkVisitField &) = delete;
  qvx_CUtilSnkVisitField &operator=(const qvx_CUtilSnkVisitField &) = delete;
  const qvx_CUtilSnkField *Get() const noexcept { return m_field; }

 private:
  const qvx_CUtilSnkChunk *m_chunk;
  int m_index;
  bool m_fresh;
  const qvx_CUtilSnkField *m_field;
};

class qvx_CUtilSnkVisitChunk {
 public:
  qvx_CUtilSnkVisitChunk(const qvx_CUtilSnkField *field, int index)
      : m_field(field), m_index(index), m_fresh(false), m_chunk(qvx_CUtilSnkMake::ChunkToVisit(field, index, &m_fresh)) {}
  ~qvx_CUtilSnkVisitChunk() {
    if (m_fresh) qvx_CUtilSnkMake::ForgetChunk(m_field, m_index);
  }
  qvx_CUtilSnkVisitChunk(const qvx_CUtilSnkVisitChunk &) = delete;
  qvx_CUtilSnkVisitChunk &operator=(const qvx_CUtilSnkVisitChunk &) = delete;
  const qvx_CUtilSnkChunk *Get() const noexcept { return m_chunk; }

 private:
  const qvx_CUtilSnkField *m_field;
  int m_index;
  bool m_fresh;
  const qvx_CUtilSnkChunk *m_chunk;
};
