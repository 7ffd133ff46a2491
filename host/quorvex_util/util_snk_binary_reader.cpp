#include "quorvex_util/util_snk_binary_reader.h"

#include <cstdint>
#include <cstring>

#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_snk_binary_format.h"
#include "quorvex_util/util_snk_list.h"
#include "quorvex_util/util_snk_syntax.h"
#include "quorvex_util/util_snk_tree_builder.h"
#include "quorvex_util/util_str_util.h"
#include "util/cont/util_array.h"

namespace {

constexpr qvx_CUtilSnkPos kNoPos{0, 0};

class BinaryReader {
 public:
  BinaryReader(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &source, const char *data, int size)
      : m_handler(handler),
        m_source(source),
        m_begin(reinterpret_cast<const unsigned char *>(data)),
        m_p(m_begin),
        m_end(m_begin + size),
        m_builder(source, false, size) {}

  // Reads the whole document or up to the first error (reported); false after an error.
  bool ReadAll();
  qvx_CUtilPtr<qvx_CUtilSnkChunk> Finish() { return m_builder.Finish(); }

 private:
  int Left() const { return static_cast<int>(m_end - m_p); }
  bool ReadVarint(int *value, const char *what);
  // A count of things that take at least bytesEach bytes each, checked against what is left.
  bool ReadCount(int *cnt, const char *what, int bytesEach);
  bool ReadChunkBody(int depth);
  // The number of the next field's name, reading the name when it is new.
  bool ReadFieldName(int *number);
  bool ReadVals(int kinds, int depth);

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
  qvx_CUtilSnkTreeBuilder m_builder;
  // The entry in the builder's name table of each name met so far, by number.
  qvx_CUtilSnkList<int> m_names;
};

bool BinaryReader::ReadAll() {
  m_builder.OpenChunk(kNoPos);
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
  if (!ReadChunkBody(0)) return false;
  if (m_p != m_end)
    return Fail("util/snk/util_snk_binary.trailing_data",
                "The binary snk document goes on after its root chunk: expected [1] at byte [2].",
                qvx_CUtilStr("the end"), m_p);
  return true;
}

bool BinaryReader::ReadVarint(int *value, const char *what) {
  // Most varints are one byte.
  if (m_p < m_end && *m_p < 0x80) {
    *value = *m_p++;
    return true;
  }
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

bool BinaryReader::ReadCount(int *cnt, const char *what, int bytesEach) {
  if (!ReadVarint(cnt, what)) return false;
  if (static_cast<long long>(*cnt) * bytesEach > Left()) return Truncated(what);
  return true;
}

bool BinaryReader::ReadChunkBody(int depth) {
  int fieldCnt = 0;
  // A field takes two bytes at the least: its name number and its kinds.
  if (!ReadCount(&fieldCnt, "the number of fields", 2)) return false;
  for (int i = 0; i < fieldCnt; ++i) {
    const unsigned char *fieldAt = m_p;
    int number = 0;
    if (!ReadFieldName(&number)) return false;
    const int name = m_names.data[number];
    qvx_CUtilSnkPos firstPos;
    if (!m_builder.OpenField(name, kNoPos, &firstPos))
      return Fail("util/snk/util_snk_binary.duplicate_name",
                  "The field \"[1]\" at byte [2] is in its chunk already: names are unique within a chunk.",
                  m_builder.GetName(name), fieldAt);
    if (m_p == m_end) return Truncated("the kinds byte");
    const unsigned char *kindsAt = m_p;
    const int kinds = *m_p++;
    if (kinds & ~0x0F) return BadData("unknown kind bits", kindsAt);
    if (!ReadVals(kinds, depth)) return false;
  }
  return true;
}

bool BinaryReader::ReadFieldName(int *number) {
  const unsigned char *at = m_p;
  if (!ReadVarint(number, "a field name")) return false;
  if (*number < m_names.cnt) return true;
  if (*number > m_names.cnt) return BadData("a name number never given", at);
  int len = 0;
  if (!ReadCount(&len, "the bytes of a name", 1)) return false;
  const char *text = reinterpret_cast<const char *>(m_p);
  if (!qvx_UtilSnkIsName(text, len))
    return Fail("util/snk/util_snk_binary.bad_name",
                "The field name \"[1]\" at byte [2] is not a name: expected [A-Za-z_][A-Za-z0-9_]*, not true, false, "
                "inf or nan.",
                qvx_CUtilStr(text, len > 40 ? 40 : len), m_p);
  m_names.Reserve(m_names.cnt + 1);
  m_names.Push(m_builder.InternName(text, len));
  m_p += len;
  return true;
}

bool BinaryReader::ReadVals(int kinds, int depth) {
  int cnt = 0;
  const unsigned char *at = m_p;
  if (kinds & qvx_UtilSnkBinaryKindInts) {
    if (!ReadCount(&cnt, "ints", 4)) return false;
    if (cnt == 0) return BadData("a kind without values", at);
    m_builder.AddIntsLe(m_p, cnt);
    m_p += 4LL * cnt;
  }
  at = m_p;
  if (kinds & qvx_UtilSnkBinaryKindFloats) {
    if (!ReadCount(&cnt, "floats", 8)) return false;
    if (cnt == 0) return BadData("a kind without values", at);
    m_builder.AddFloatsLe(m_p, cnt);
    m_p += 8LL * cnt;
  }
  at = m_p;
  if (kinds & qvx_UtilSnkBinaryKindStrs) {
    if (!ReadCount(&cnt, "strings", 1)) return false;
    if (cnt == 0) return BadData("a kind without values", at);
    for (int i = 0; i < cnt; ++i) {
      int len = 0;
      if (!ReadCount(&len, "the bytes of a string", 1)) return false;
      m_builder.AddStr(reinterpret_cast<const char *>(m_p), len, kNoPos);
      m_p += len;
    }
  }
  at = m_p;
  if (kinds & qvx_UtilSnkBinaryKindChunks) {
    if (!ReadCount(&cnt, "chunks", 1)) return false;
    if (cnt == 0) return BadData("a kind without values", at);
    if (depth >= qvx_UtilSnkMaxDepth)
      return Fail("util/snk/util_snk_binary.too_deep", "Chunks nest deeper than [1] levels at byte [2].",
                  qvx_CUtilStrUtil::StrOfIntps(qvx_UtilSnkMaxDepth, 0, 0), at);
    for (int i = 0; i < cnt; ++i) {
      m_builder.OpenChunk(kNoPos);
      if (!ReadChunkBody(depth + 1)) return false;
      m_builder.CloseChunk();
    }
  }
  return true;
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
