/*
 * Walks a chunk tree depth first and appends its text piece by piece to m_out. WriteFields and
 * WriteField call each other, one round per nesting level, while WriteStr and WriteFloat spell
 * single values. Appending reports nothing, so a stream failure is noticed through IsFailed after
 * a field or in the result of the last Flush; content that text cannot carry goes through Fail and
 * unwinds as false. The walk writes as it goes, without checking the tree beforehand.
 */
#include "quorvex_util/util_snk_text_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_snk_make.h"
#include "quorvex_util/util_snk_stream_out.h"
#include "quorvex_util/util_snk_syntax.h"
#include "quorvex_util/util_str_buf.h"

namespace {

const char kHex[] = "0123456789ABCDEF";

class TextWriter {
 public:
  TextWriter(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, qvx_CUtilStream *stream, bool compact)
      : m_handler(handler), m_info(info), m_out(stream), m_compact(compact) {}

  bool Write(const qvx_CUtilSnkChunk *root) {
    if (!WriteFields(root, 0)) return false;
    // Compact fields end no line themselves, so the document gets its single newline here; an
    // empty root writes nothing in either form.
    if (root->GetFieldCnt() > 0 && m_compact) m_out.Append('\n');
    return m_out.Flush();
  }

 private:
  bool WriteFields(const qvx_CUtilSnkChunk *chunk, int depth);
  bool WriteField(const qvx_CUtilSnkField *field, int depth);
  bool WriteStr(qvx_CUtilSnkMake::Text str, const qvx_CUtilSnkField *field);
  void WriteFloat(double value);
  void Indent(int depth) {
    for (int i = 0; i < depth; ++i) m_out.Append("    ", 4);
  }
  bool Fail(const char *ident, const char *text, const qvx_CUtilStr &what) {
    return m_out.Fail(m_handler, m_info, ident, text, what);
  }

  qvx_CUtilMsgHandler *m_handler;
  // A reference: the caller's string must outlive the writer.
  const qvx_CUtilStr &m_info;
  qvx_CUtilSnkStreamOut m_out;
  bool m_compact;
};

bool TextWriter::WriteFields(const qvx_CUtilSnkChunk *chunk, int depth) {
  const int cnt = chunk->GetFieldCnt();
  for (int i = 0; i < cnt; ++i) {
    // The compact blank goes before every field but the first, so none is left before a brace: `a
    // = 1 b = {c = 2}`.
    if (m_compact) {
      if (i > 0) m_out.Append(' ');
    } else {
      Indent(depth);
    }
    const qvx_CUtilSnkVisitField field(chunk, i);
    if (!WriteField(field.Get(), depth)) return false;
    if (!m_compact) m_out.Append('\n');
    // Stops a long walk soon after the stream has failed.
    if (m_out.IsFailed()) return false;
  }
  return true;
}

// Values come out grouped by kind, so a field read from `x = "s" 1` is written as `x = 1 "s"`.
bool TextWriter::WriteField(const qvx_CUtilSnkField *field, int depth) {
  const qvx_CUtilStr &name = field->GetName();
  if (!qvx_UtilSnkIsName(name.GetStr(), name.GetLen()))
    return Fail("util/snk/util_snk_text.bad_name",
                "The field name \"[1]\" cannot be written as text: a name is [A-Za-z_][A-Za-z0-9_]*, and not true, "
                "false, inf or nan.",
                name);
  m_out.Append(name.GetStr(), name.GetLen());
  // No blank after the sign, since each value brings its own; a field without values ends as `x
  // =`.
  m_out.Append(" =", 2);
  for (int i = 0; i < field->GetIntCnt(); ++i) {
    // Enough for the longest int, -2147483648, which takes 11 characters.
    char digits[16];
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, field->GetIntAt(i));
    m_out.Append(' ');
    m_out.Append(digits, static_cast<int>(result.ptr - digits));
  }
  for (int i = 0; i < field->GetFloatCnt(); ++i) {
    m_out.Append(' ');
    WriteFloat(field->GetFloatAt(i));
  }
  for (int i = 0; i < field->GetStrCnt(); ++i) {
    m_out.Append(' ');
    if (!WriteStr(qvx_CUtilSnkMake::TextAt(field, i), field)) return false;
  }
  for (int i = 0; i < field->GetChunkCnt(); ++i) {
    const qvx_CUtilSnkVisitChunk visit(field, i);
    const qvx_CUtilSnkChunk *value = visit.Get();
    // The root's fields have depth 0, so a chunk directly in the root counts as level 1. The test
    // also bounds the recursion, and an empty chunk counts too.
    if (depth + 1 > qvx_UtilSnkMaxDepth) {
      qvx_CUtilStrBuf limit;
      limit.AppendInt(qvx_UtilSnkMaxDepth);
      return Fail("util/snk/util_snk_text.too_deep",
                  "Chunks nest deeper than [1] levels, which no reader would take back.", limit.ToStr());
    }
    m_out.Append(" {", 2);
    if (value->GetFieldCnt() > 0) {
      if (!m_compact) m_out.Append('\n');
      if (!WriteFields(value, depth + 1)) return false;
      if (!m_compact) Indent(depth);
    }
    m_out.Append('}');
  }
  return true;
}

void TextWriter::WriteFloat(double value) {
  // The sign and payload of a NaN are dropped.
  if (std::isnan(value)) {
    m_out.Append("nan", 3);
    return;
  }
  if (std::isinf(value)) {
    if (value < 0)
      m_out.Append("-inf", 4);
    else
      m_out.Append("inf", 3);
    return;
  }
  // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308.
  char text[40];
  const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
  const int len = static_cast<int>(result.ptr - text);
  m_out.Append(text, len);
  // Digits alone would read back as an int.
  for (int i = 0; i < len; ++i)
    if (text[i] != '-' && (text[i] < '0' || text[i] > '9')) return;
  // 1.0 arrives here as 1 and -0.0 as -0, which as an int would lose its sign; 0.5 and 1e+30 have
  // already returned.
  m_out.Append(".0", 2);
}

bool TextWriter::WriteStr(qvx_CUtilSnkMake::Text str, const qvx_CUtilSnkField *field) {
  // Unsigned, so that bytes from 0x80 up compare as large values even where char is signed.
  const unsigned char *p = reinterpret_cast<const unsigned char *>(str.text);
  const unsigned char *end = p + str.len;
  m_out.Append('"');
  while (p < end) {
    // Plain printable ASCII is appended as one run; the byte that ends the run is handled below.
    const unsigned char *run = p;
    while (p < end && *p >= 0x20 && *p < 0x7F && *p != '"' && *p != '\\') ++p;
    if (p > run) m_out.Append(reinterpret_cast<const char *>(run), static_cast<int>(p - run));
    if (p == end) break;
    const unsigned char c = *p;
    const char *escape = nullptr;
    switch (c) {
      case '"':
        escape = "\\\"";
        break;
      case '\\':
        escape = "\\\\";
        break;
      case '\n':
        escape = "\\n";
        break;
      case '\t':
        escape = "\\t";
        break;
      case '\r':
        escape = "\\r";
        break;
      case 0:
        return Fail("util/snk/util_snk_text.zero_byte",
                    "A string of the field \"[1]\" holds a zero byte, which text cannot carry.", field->GetName());
      default:
        break;
    }
    if (escape) {
      m_out.Append(escape, 2);
      ++p;
      continue;
    }
    // A length of 0 sends just this one byte to the hex escape, and the scan resumes at the next:
    // 0xC3 followed by `(` gives `\xC3(`.
    const int len = c >= 0x80 ? qvx_UtilSnkUtf8SeqLen(p, end) : 0;
    if (len > 0) {
      m_out.Append(reinterpret_cast<const char *>(p), len);
      p += len;
    } else {
      // Always two digits, so a hex digit that follows in the string stays separate: 0x1B and then
      // `7` give `\x1B7`.
      const char hex[4] = {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
      m_out.Append(hex, 4);
      ++p;
    }
  }
  m_out.Append('"');
  return true;
}

}  // namespace

bool qvx_CUtilSnkTextWriter::Write(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, qvx_CUtilStream *stream,
                                   bool compact, const qvx_CUtilSnkChunk *chunk) {
  TextWriter writer(handler, info, stream, compact);
  return writer.Write(chunk);
}
