// qvx_CUtilSnkTreeBuilder: builds the tree of one document as a reader meets it, in the order
// of the document: open a chunk, open a field, add its values (a chunk value is opened and
// closed in turn), open the next field, close the chunk. Internal to quorvex_util; both readers
// use it.
//
// Values wait on scratch stacks until their field is complete, so that each field and each
// chunk is then made in one allocation of exactly the right size (qvx_CUtilSnkMake). Every
// string goes through one string table, so that repeated names and values share their text.
// A duplicate field name is found when the field opens, in constant time whatever the size of
// the chunk: each stored name carries the serial number of the innermost open chunk that uses
// it, and gets its previous mark back when that chunk closes.
//
// Every chunk and field gets the source; positions are kept when withPos is set (text), and
// left out otherwise (binary: everything stands at {0, 0}). Everything may throw
// std::bad_alloc; whatever was built so far is freed with the builder.
#pragma once

#include <cstdint>

#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_snk_chunk.h"
#include "quorvex_util/util_snk_list.h"
#include "quorvex_util/util_snk_str_table.h"
#include "quorvex_util/util_str.h"
#include "util/cont/util_array.h"

class qvx_CUtilSnkTreeBuilder {
 public:
  qvx_CUtilSnkTreeBuilder(const qvx_CUtilStr &source, bool withPos) noexcept;
  ~qvx_CUtilSnkTreeBuilder();
  qvx_CUtilSnkTreeBuilder(const qvx_CUtilSnkTreeBuilder &) = delete;
  qvx_CUtilSnkTreeBuilder &operator=(const qvx_CUtilSnkTreeBuilder &) = delete;

  // The number of open chunks inside the root: 0 while only the root is open.
  int GetDepth() const noexcept { return m_frames.cnt - 1; }
  bool IsOpen() const noexcept { return m_frames.cnt > 0; }
  // Whether the innermost chunk has an open field, which the values that follow go to.
  bool HasOpenField() const noexcept { return m_frames.cnt > 0 && m_frames.data[m_frames.cnt - 1].isFieldOpen; }
  // Where the innermost chunk opened.
  qvx_CUtilSnkPos GetChunkPos() const noexcept { return m_frames.data[m_frames.cnt - 1].pos; }

  // Opens the root, or a chunk value of the open field.
  void OpenChunk(qvx_CUtilSnkPos pos);
  // Closes the innermost chunk's open field, if any, and opens the field called name (len bytes
  // at name). Answers false, and opens nothing, when the chunk has a field by that name
  // already; *firstPos then tells where that one stands.
  bool OpenField(const char *name, int len, qvx_CUtilSnkPos pos, qvx_CUtilSnkPos *firstPos);
  void AddInt(std::int32_t value, qvx_CUtilSnkPos pos);
  void AddFloat(double value, qvx_CUtilSnkPos pos);
  void AddStr(const char *text, int len, qvx_CUtilSnkPos pos);
  // Closes the innermost chunk, which becomes a value of the open field one level out; answers
  // the root when it is the root that closes, null otherwise.
  qvx_CUtilPtr<qvx_CUtilSnkChunk> CloseChunk();
  // Closes every open chunk: the root with what has been built so far.
  qvx_CUtilPtr<qvx_CUtilSnkChunk> CloseAll();

 private:
  struct Frame {
    int fieldStart;  // the chunk's first finished field in m_fields
    int serial;
    qvx_CUtilSnkPos pos;
    bool isFieldOpen;
    // The open field: its name's entry in the string table (its text is in m_frameNames), the
    // mark that entry had before, its position and where its values start on the scratch stacks.
    int nameEntry;
    int prevMark;
    qvx_CUtilSnkPos fieldPos;
    int intStart;
    int floatStart;
    int strStart;
    int chunkStart;
  };
  struct DoneField {
    qvx_CUtilPtr<qvx_CUtilSnkField> field;
    int nameEntry = -1;
    int prevMark = 0;
  };

  void CloseField(Frame &frame);
  bool FindDuplicate(const Frame &frame, int entry, const char *name, int len, qvx_CUtilSnkPos *firstPos) const;
  void DropChunks(int from) noexcept;

  qvx_CUtilStr m_source;
  bool m_withPos;
  int m_serialCnt;
  qvx_CUtilSnkStrTable m_strings;
  qvx_CUtilSnkList<Frame> m_frames;
  qvx_CUtilArray<qvx_CUtilStr> m_frameNames;
  qvx_CUtilArray<DoneField> m_fields;
  qvx_CUtilSnkList<std::int32_t> m_ints;
  qvx_CUtilSnkList<qvx_CUtilSnkPos> m_intPos;
  qvx_CUtilSnkList<double> m_floats;
  qvx_CUtilSnkList<qvx_CUtilSnkPos> m_floatPos;
  qvx_CUtilArray<qvx_CUtilStr> m_strs;
  qvx_CUtilSnkList<qvx_CUtilSnkPos> m_strPos;
  qvx_CUtilSnkList<qvx_CUtilSnkChunk *> m_chunks;  // one reference each
};
