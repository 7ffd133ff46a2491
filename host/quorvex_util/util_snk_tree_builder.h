// qvx_CUtilSnkTreeBuilder: builds the store of one document (qvx_CUtilSnkStore) as a reader
// meets it, in the order of the document: open a chunk, open a field, add its values (a chunk
// value is opened and closed in turn), open the next field, close the chunk. Internal to
// quorvex_util; both readers use it.
//
// Values wait on scratch stacks until their field is complete, and then go into the store's
// arrays in one piece, so that each field's values of a kind lie together. Field names go
// through the store's name table, so that each distinct name is one string that every field of
// that name shares. A duplicate field name is found when the field opens, in constant time
// whatever the size of the chunk: each name carries the serial number of the innermost open
// chunk that uses it, and gets its previous mark back when that chunk closes.
//
// Positions are kept when withPos is set (text), and left out otherwise (binary: everything
// stands at {0, 0}). Everything may throw std::bad_alloc; whatever was built so far is freed
// with the builder.
#pragma once

#include <cstdint>

#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_snk_chunk.h"
#include "quorvex_util/util_snk_list.h"
#include "quorvex_util/util_snk_store.h"
#include "quorvex_util/util_str.h"

class qvx_CUtilSnkTreeBuilder {
 public:
  // sizeHint: the size of the document, from which the store's arrays take their first room.
  qvx_CUtilSnkTreeBuilder(const qvx_CUtilStr &source, bool withPos, int sizeHint);
  ~qvx_CUtilSnkTreeBuilder();
  qvx_CUtilSnkTreeBuilder(const qvx_CUtilSnkTreeBuilder &) = delete;
  qvx_CUtilSnkTreeBuilder &operator=(const qvx_CUtilSnkTreeBuilder &) = delete;

  // The number of open chunks inside the root: 0 while only the root is open.
  int GetDepth() const noexcept { return m_frames.cnt - 1; }
  // Whether the innermost chunk has an open field, which the values that follow go to.
  bool HasOpenField() const noexcept { return m_frames.cnt > 0 && m_frames.data[m_frames.cnt - 1].isFieldOpen; }
  // Where the innermost chunk opened.
  qvx_CUtilSnkPos GetChunkPos() const noexcept { return m_frames.data[m_frames.cnt - 1].pos; }

  // The name of len bytes at text, as an entry of the store's name table.
  int InternName(const char *text, int len);
  const qvx_CUtilStr &GetName(int entry) const noexcept { return m_store->m_names.GetStr(entry); }

  // Opens the root, or a chunk value of the open field.
  void OpenChunk(qvx_CUtilSnkPos pos);
  // Closes the innermost chunk's open field, if any, and opens the field whose name is entry.
  // Answers false, and opens nothing, when the chunk has a field by that name already;
  // *firstPos then tells where that one stands.
  bool OpenField(int entry, qvx_CUtilSnkPos pos, qvx_CUtilSnkPos *firstPos);
  void AddInt(std::int32_t value, qvx_CUtilSnkPos pos) {
    if (m_withPos) m_intPos.Reserve(m_ints.cnt + 1);
    m_ints.Push(value);
    if (m_withPos) m_intPos.Push(pos);
  }
  void AddFloat(double value, qvx_CUtilSnkPos pos) {
    if (m_withPos) m_floatPos.Reserve(m_floats.cnt + 1);
    m_floats.Push(value);
    if (m_withPos) m_floatPos.Push(pos);
  }
  void AddStr(const char *text, int len, qvx_CUtilSnkPos pos);
  // cnt ints (4 bytes each) or floats (8 bytes each) in little-endian order at bytes, without
  // positions: the binary format's lists, in one copy.
  void AddIntsLe(const unsigned char *bytes, int cnt);
  void AddFloatsLe(const unsigned char *bytes, int cnt);
  // Closes the innermost chunk, which becomes a value of the open field one level out.
  void CloseChunk();
  // Closes every open chunk and answers the root with what has been built so far.
  qvx_CUtilPtr<qvx_CUtilSnkChunk> Finish();

 private:
  struct Frame {
    int fieldStart;  // the chunk's first finished field in m_doneFields
    int serial;
    qvx_CUtilSnkPos pos;
    bool isFieldOpen;
    // The open field: its name, the mark that the name had before, its position and where its
    // values start on the scratch stacks.
    int name;
    int prevMark;
    qvx_CUtilSnkPos fieldPos;
    int start[qvx_CUtilSnkStore::kKindCnt];
  };
  struct DoneField {
    std::int32_t rec;
    int name;
    int prevMark;
  };

  void CloseField(Frame &frame);
  bool FindDuplicate(const Frame &frame, int name, qvx_CUtilSnkPos *firstPos) const;
  template <class T>
  static void MoveFrom(qvx_CUtilSnkList<T> &scratch, int start, qvx_CUtilSnkList<T> &to);
  template <class T, class Bits>
  static void AddLe(qvx_CUtilSnkList<T> &scratch, const unsigned char *bytes, int cnt);

  qvx_CUtilSnkStore *m_store;  // the builder's own use of it
  // The names met last, by a cheap key of their text (entry + 1, 0 for none): a document uses a
  // few names over and over, and most lookups end here without hashing the name.
  int m_recentNames[256];
  bool m_withPos;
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
};
