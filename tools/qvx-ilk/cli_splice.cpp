/*
 * Replaces one string literal in a document's text, guided by the trees from before and after the
 * change. The walk over both trees must find exactly one differing field; its position in the old
 * tree gives the opening quote, a scan finds the closing one, and the span between them, quotes
 * included, gives way to the newly quoted value. The result is parsed again and compared with the
 * wanted tree before it is handed out, so a wrongly placed cut ends in false and not in a changed
 * document.
 */
#include "cli_splice.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "editor/editor_msg_handler.h"
#include "quorvex_util/util_snk_work.h"

namespace {

bool HoldsOneStrOnly(const qvx_CUtilSnkField *field) {
  return field->GetStrCnt() == 1 && field->GetIntCnt() == 0 && field->GetFloatCnt() == 0 && field->GetChunkCnt() == 0;
}

bool SameNonChunkVals(const qvx_CUtilSnkField *a, const qvx_CUtilSnkField *b) {
  if (a->GetIntCnt() != b->GetIntCnt() || a->GetFloatCnt() != b->GetFloatCnt() || a->GetStrCnt() != b->GetStrCnt())
    return false;
  for (int i = 0; i < a->GetIntCnt(); ++i)
    if (a->GetIntAt(i) != b->GetIntAt(i)) return false;
  for (int i = 0; i < a->GetFloatCnt(); ++i) {
    const double x = a->GetFloatAt(i), y = b->GetFloatAt(i);
    // Compares bits, not values: a NaN equals an identical NaN, and 0.0 differs from -0.0, so a
    // change of sign alone is not overlooked.
    if (std::memcmp(&x, &y, sizeof x) != 0) return false;
  }
  for (int i = 0; i < a->GetStrCnt(); ++i)
    if (a->GetStrAt(i) != b->GetStrAt(i)) return false;
  return true;
}

// Walks both trees side by side. Answers false on any difference but a changed single string,
// and counts those, keeping the first.
bool FindStrChanges(const qvx_CUtilSnkChunk *before, const qvx_CUtilSnkChunk *after, int &cnt,
                    const qvx_CUtilSnkField *&changed) {
  // Fields are paired by position, so a mere change of their order also counts as a difference.
  if (before->GetFieldCnt() != after->GetFieldCnt()) return false;
  for (int i = 0; i < before->GetFieldCnt(); ++i) {
    const qvx_CUtilSnkField *a = before->GetFieldAt(i);
    const qvx_CUtilSnkField *b = after->GetFieldAt(i);
    if (a->GetName() != b->GetName() || a->GetChunkCnt() != b->GetChunkCnt()) return false;
    for (int k = 0; k < a->GetChunkCnt(); ++k)
      if (!FindStrChanges(a->GetChunkAt(k), b->GetChunkAt(k), cnt, changed)) return false;
    if (SameNonChunkVals(a, b)) continue;
    if (!HoldsOneStrOnly(a) || !HoldsOneStrOnly(b)) return false;
    // Counting goes on after the first, since the caller must tell one change from several. The
    // field kept belongs to the first tree passed.
    if (cnt++ == 0) changed = a;
  }
  return true;
}

// The byte offset of a 1-based line and column (in bytes, the first line's counted after a
// byte order mark, as the reader counts them), or npos.
std::size_t OffsetOf(const std::string &text, qvx_CUtilSnkPos pos) {
  if (pos.line < 1 || pos.col < 1) return std::string::npos;
  std::size_t lineStart = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  for (std::int32_t line = 1; line < pos.line; ++line) {
    lineStart = text.find('\n', lineStart);
    if (lineStart == std::string::npos) return std::string::npos;
    ++lineStart;
  }
  const std::size_t offset = lineStart + static_cast<std::size_t>(pos.col - 1);
  return offset < text.size() ? offset : std::string::npos;
}

// The offset of the quote that closes the string opened at start, or npos.
std::size_t StrEnd(const std::string &text, std::size_t start) {
  for (std::size_t i = start + 1; i < text.size(); ++i) {
    // The byte after a backslash is skipped, so an escaped quote does not end the string and "\\"
    // is passed as a pair. A raw line break before the closing quote means that there is no such
    // string here.
    if (text[i] == '\\')
      ++i;
    else if (text[i] == '"')
      return i;
    else if (text[i] == '\n')
      break;
  }
  return std::string::npos;
}

}  // namespace

std::string qvx_CliQuoteStr(const std::string &value) {
  std::string quoted = "\"";
  for (const char c : value) {
    // As a signed char, a UTF-8 byte above 0x7f would be negative and pass for a control
    // character; unsigned, it is copied unchanged.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (c == '\r') {
      quoted += "\\r";
    } else if (byte < 0x20 || byte == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      quoted += hex;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

bool qvx_CliSpliceStr(const std::string &text, qvx_CUtilSnkChunk *before, qvx_CUtilSnkChunk *after, std::string &out) {
  int cnt = 0;
  const qvx_CUtilSnkField *changed = nullptr;
  if (!before || !after || !FindStrChanges(before, after, cnt, changed) || cnt != 1) return false;
  const std::size_t start = OffsetOf(text, changed->GetStrPos(0));
  if (start == std::string::npos || text[start] != '"') return false;
  const std::size_t end = StrEnd(text, start);
  if (end == std::string::npos) return false;

  // The new value sits where the old one did, in the same field of the same chunk.
  const qvx_CUtilSnkField *now = nullptr;
  int nowCnt = 0;
  // The same walk with the trees swapped yields the field from after. Its answer needs no test:
  // the comparison is symmetric, and the first walk has already found exactly one change.
  FindStrChanges(after, before, nowCnt, now);
  const std::string spliced =
      text.substr(0, start) + qvx_CliQuoteStr(std::string(now->GetStrAt(0).GetStr(), now->GetStrAt(0).GetLen())) +
      text.substr(end + 1);

  // The trial read reports to a handler of its own, and a single record there rejects the splice.
  const qvx_CUtilPtr<qvx_CEditorMsgHandler> quiet(new qvx_CEditorMsgHandler(nullptr));
  int format = -1;
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> reread = qvx_CUtilSnkWork::ReadMem(
      quiet.Get(), "", spliced.data(), static_cast<int>(spliced.size()), false, &format);
  if (!reread || !quiet->GetRecords().empty() || format != qvx_UtilSnkFormatText || !reread->IsEqual(after))
    return false;
  out = spliced;
  return true;
}
