/*
 * Turns a chunk tree into a binary document on a stream. Write puts out the signature and the
 * version byte, then WriteChunk walks the tree depth first: a field count, then for each field its
 * name, a byte telling which lists follow, and those lists. Bytes are gathered in m_out and
 * flushed last, and an error ends the walk by passing false up through the recursion.
 */
#include "quorvex_util/util_snk_binary_writer.h"

#include <cstdint>
#include <cstring>

#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_snk_binary_format.h"
#include "quorvex_util/util_snk_list.h"
#include "quorvex_util/util_snk_make.h"
#include "quorvex_util/util_snk_str_table.h"
#include "quorvex_util/util_snk_stream_out.h"
#include "quorvex_util/util_snk_syntax.h"
#include "quorvex_util/util_str_util.h"

namespace {

class BinaryWriter {
 public:
  BinaryWriter(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, qvx_CUtilStream *stream)
      : m_handler(handler), m_info(info), m_out(stream), m_nameCnt(0) {}

  bool Write(const qvx_CUtilSnkChunk *root) {
    m_out.Append(qvx_UtilSnkBinarySignature(), qvx_UtilSnkBinarySignatureLen);
    m_out.Append(static_cast<char>(qvx_UtilSnkBinaryVersion));
    if (!WriteChunk(root, 0)) return false;
    return m_out.Flush();
  }

 private:
  // Seven bits a byte, lowest first, with the top bit set on all but the last byte: 300 gives AC
  // 02. The unsigned copy makes the shift bring in zeros, so the loop ends within five bytes.
  void Varint(int value) {
    std::uint32_t rest = static_cast<std::uint32_t>(value);
    while (rest >= 0x80) {
      m_out.Append(static_cast<char>((rest & 0x7F) | 0x80));
      rest >>= 7;
    }
    m_out.Append(static_cast<char>(rest));
  }
  // Shifting, unlike copying the memory, gives the same byte order on every host.
  void Le32(std::uint32_t bits) {
    const char bytes[4] = {static_cast<char>(bits), static_cast<char>(bits >> 8), static_cast<char>(bits >> 16),
                           static_cast<char>(bits >> 24)};
    m_out.Append(bytes, 4);
  }
  bool WriteChunk(const qvx_CUtilSnkChunk *chunk, int depth);
  bool WriteName(const qvx_CUtilStr &name);
  bool Fail(const char *ident, const char *text, const qvx_CUtilStr &what) {
    return m_out.Fail(m_handler, m_info, ident, text, what);
  }

  qvx_CUtilMsgHandler *m_handler;
  // Only a reference, so the string has to outlive the writer.
  const qvx_CUtilStr &m_info;
  qvx_CUtilSnkStreamOut m_out;
  qvx_CUtilSnkStrTable m_names;
  int m_nameCnt;  // names written so far
};

bool BinaryWriter::WriteChunk(const qvx_CUtilSnkChunk *chunk, int depth) {
  const int cnt = chunk->GetFieldCnt();
  Varint(cnt);
  for (int i = 0; i < cnt; ++i) {
    const qvx_CUtilSnkVisitField visit(chunk, i);
    const qvx_CUtilSnkField *field = visit.Get();
    if (!WriteName(field->GetName())) return false;
    const int ints = field->GetIntCnt();
    const int floats = field->GetFloatCnt();
    const int strs = field->GetStrCnt();
    const int chunks = field->GetChunkCnt();
    // An empty list leaves its bit clear and writes no count, because the reader refuses a kind
    // without values. A field with no values is just its name and a zero byte.
    m_out.Append(static_cast<char>((ints ? qvx_UtilSnkBinaryKindInts : 0) | (floats ? qvx_UtilSnkBinaryKindFloats : 0) |
                                   (strs ? qvx_UtilSnkBinaryKindStrs : 0) | (chunks ? qvx_UtilSnkBinaryKindChunks : 0)));
    if (ints) {
      Varint(ints);
      for (int k = 0; k < ints; ++k) Le32(static_cast<std::uint32_t>(field->GetIntAt(k)));
    }
    if (floats) {
      Varint(floats);
      for (int k = 0; k < floats; ++k) {
        const double value = field->GetFloatAt(k);
        std::uint64_t bits;
        // Copying the bits keeps nan payloads and the sign of zero. The low half goes first, so
        // 1.0 is written as 00 00 00 00 00 00 F0 3F.
        std::memcpy(&bits, &value, sizeof bits);
        Le32(static_cast<std::uint32_t>(bits));
        Le32(static_cast<std::uint32_t>(bits >> 32));
      }
    }
    if (strs) {
      Varint(strs);
      for (int k = 0; k < strs; ++k) {
        const qvx_CUtilSnkMake::Text text = qvx_CUtilSnkMake::TextAt(field, k);
        Varint(text.len);
        m_out.Append(text.text, text.len);
      }
    }
    if (chunks) {
      // The root is at depth 0, so a chunk value at depth 256 still passes and one at 257 fails.
      // Checking before the call also bounds the recursion.
      if (depth + 1 > qvx_UtilSnkMaxDepth)
        return Fail("util/snk/util_snk_binary.too_deep",
                    "Chunks nest deeper than [1] levels, which no reader would take back.",
                    qvx_CUtilStrUtil::StrOfIntps(qvx_UtilSnkMaxDepth, 0, 0));
      Varint(chunks);
      for (int k = 0; k < chunks; ++k) {
        const qvx_CUtilSnkVisitChunk value(field, k);
        if (!WriteChunk(value.Get(), depth + 1)) return false;
      }
    }
    // Append's result is not looked at above, so a failed stream is noticed here, once per field,
    // instead of after the whole tree.
    if (m_out.IsFailed()) return false;
  }
  return true;
}

bool BinaryWriter::WriteName(const qvx_CUtilStr &name) {
  if (!qvx_UtilSnkIsName(name.GetStr(), name.GetLen()))
    return Fail("util/snk/util_snk_binary.bad_name",
                "The field name \"[1]\" cannot be written: a name is [A-Za-z_][A-Za-z0-9_]*, and not true, false, "
                "inf or nan.",
                name);
  // Names get their numbers in the order they are first written, as the table numbers its
  // entries. (A name that the table could not place gets an entry, and so a number, each time.)
  const int entry = m_names.Intern(name.GetStr(), name.GetLen());
  // A known name is its number alone; a new one is the next number, then length and text. Fields
  // desc, size, desc give 0 4 "desc", 1 4 "size", 0. This works only while m_nameCnt keeps step
  // with the table's entries.
  if (entry < m_nameCnt) {
    Varint(entry);
    return true;
  }
  Varint(m_nameCnt++);
  Varint(name.GetLen());
  m_out.Append(name.GetStr(), name.GetLen());
  return true;
}

}  // namespace

bool qvx_CUtilSnkBinaryWriter::Write(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, qvx_CUtilStream *stream,
                                     const qvx_CUtilSnkChunk *chunk) {
  // A new writer for each document, so name numbers start again from 0.
  BinaryWriter writer(handler, info, stream);
  return writer.Write(chunk);
}
