// qvx_CUtilSnkStore: the content of one document read, in compact arrays: the chunks, the
// fields, their values by kind, the texts of the strings and, for a text document, the
// position of every one of them. Internal to quorvex_util.
//
// A read builds a store and answers a chunk that shows the store's root; chunks and fields are
// made from the store only when someone reaches them (qvx_CUtilSnkChunk::GetFieldAt,
// qvx_CUtilSnkField::GetChunkAt), and strings only when someone asks for them as strings. So a
// document read for detection costs its arrays and the few objects that the conditions touch,
// whatever its size. A store never changes once built: an object made from it that is changed
// takes its own copy of what it changes.
//
// Each record keeps where its values begin in the value arrays; the next record begins where it
// ends, and a last record closes the arrays, so that counts need no room of their own. Which
// order the records are in is the builder's: the text builder keeps them in the order their
// chunks and fields closed (the root last), the binary reader in the document's order (the
// root first). The store counts its users (the objects made from it); the last release frees
// it.
#pragma once

#include <cstdint>

#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_snk_chunk.h"
#include "quorvex_util/util_snk_list.h"
#include "quorvex_util/util_snk_str_table.h"
#include "quorvex_util/util_str.h"

class qvx_CUtilSnkStore {
 public:
  // Value kinds, in the order of a field's lists.
  enum Kind { kInts, kFloats, kStrs, kChunks, kKindCnt };

  struct ChunkRec {
    std::int32_t firstField;  // in m_chunkFields
  };
  struct FieldRec {
    std::int32_t name;             // entry in m_names
    std::int32_t first[kKindCnt];  // in m_ints, m_floats, m_texts, m_chunkVals
  };
  // A string value: its bytes in m_bytes.
  struct Text {
    std::uint32_t offset;
    std::int32_t len;
  };

  // A new store with one user, the caller. Throws std::bad_alloc.
  static qvx_CUtilSnkStore *Create(const qvx_CUtilStr &source, bool withPos);
  void AddUser() noexcept { ++m_users; }
  void Release() noexcept;

  // The chunk that shows record chunk of this store (the root: GetRootRec()).
  qvx_CUtilPtr<qvx_CUtilSnkChunk> MakeChunk(std::int32_t chunk);
  // The field that shows record field.
  qvx_CUtilPtr<qvx_CUtilSnkField> MakeField(std::int32_t field);

  std::int32_t GetRootRec() const noexcept { return m_root; }
  int GetFieldCnt(std::int32_t chunk) const noexcept {
    return m_chunks.data[chunk + 1].firstField - m_chunks.data[chunk].firstField;
  }
  std::int32_t GetFieldRec(std::int32_t chunk, int index) const noexcept {
    return m_chunkFields.data[m_chunks.data[chunk].firstField + index];
  }
  int GetCnt(std::int32_t field, Kind kind) const noexcept {
    return m_fields.data[field + 1].first[kind] - m_fields.data[field].first[kind];
  }
  const FieldRec &GetField(std::int32_t field) const noexcept { return m_fields.data[field]; }
  qvx_CUtilSnkPos GetChunkPos(std::int32_t chunk) const noexcept {
    return m_withPos ? m_chunkPos.data[chunk] : qvx_CUtilSnkPos{0, 0};
  }
  qvx_CUtilSnkPos GetFieldPos(std::int32_t field) const noexcept {
    return m_withPos ? m_fieldPos.data[field] : qvx_CUtilSnkPos{0, 0};
  }
  const qvx_CUtilStr &GetName(std::int32_t field) const noexcept { return m_names.GetStr(m_fields.data[field].name); }
  bool HasPos() const noexcept { return m_withPos; }
  const qvx_CUtilStr &GetSource() const noexcept { return m_source; }

  // Room in the arrays for what a document of size bytes typically holds (with some to spare),
  // so that the arrays of a large one are not copied over and over as they grow. Room that is
  // never used is never touched. Throws std::bad_alloc.
  void ReserveFor(int size);

  // Ends building: the records that close the arrays (so that every count is the next record's
  // start less its own), root as the root record, the name lookup dropped. Answers the root.
  // Throws std::bad_alloc.
  qvx_CUtilPtr<qvx_CUtilSnkChunk> FinishBuilding(std::int32_t root);

  // Building, for qvx_CUtilSnkTreeBuilder and the binary reader: the arrays grow as the
  // document is read.
  std::int32_t m_root;
  qvx_CUtilSnkStrTable m_names;
  qvx_CUtilSnkList<ChunkRec> m_chunks;
  qvx_CUtilSnkList<FieldRec> m_fields;
  qvx_CUtilSnkList<std::int32_t> m_chunkFields;  // the field records of each chunk
  qvx_CUtilSnkList<std::int32_t> m_chunkVals;    // the chunk records that are values of each field
  qvx_CUtilSnkList<std::int32_t> m_ints;
  qvx_CUtilSnkList<double> m_floats;
  qvx_CUtilSnkList<Text> m_texts;
  qvx_CUtilSnkList<char> m_bytes;
  // Positions, parallel to m_chunks, m_fields, m_ints, m_floats and m_texts (but for their last
  // records), in a store with positions.
  qvx_CUtilSnkList<qvx_CUtilSnkPos> m_chunkPos;
  qvx_CUtilSnkList<qvx_CUtilSnkPos> m_fieldPos;
  qvx_CUtilSnkList<qvx_CUtilSnkPos> m_intPos;
  qvx_CUtilSnkList<qvx_CUtilSnkPos> m_floatPos;
  qvx_CUtilSnkList<qvx_CUtilSnkPos> m_strPos;

  qvx_CUtilSnkStore(const qvx_CUtilSnkStore &) = delete;
  qvx_CUtilSnkStore &operator=(const qvx_CUtilSnkStore &) = delete;

 private:
  qvx_CUtilSnkStore(const qvx_CUtilStr &source, bool withPos) noexcept;
  ~qvx_CUtilSnkStore();

  qvx_CUtilStr m_source;
  bool m_withPos;
  long m_users;
};
