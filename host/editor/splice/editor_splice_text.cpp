/*
 * Turns the line and column positions of a read tree into byte offsets, scans forward from them to
 * find where values, '=' signs and chunks end, and builds a new text from edits given in offsets
 * of the old one. A failed lookup can be passed straight into the next scan, which then fails too.
 * OffsetOf remembers the last line it reached, so even const calls change shared state and one
 * object must not be used from two threads at once.
 */
#include "editor/splice/editor_splice_text.h"

#include <algorithm>

#include "editor/editor_msg_handler.h"
#include "quorvex_util/util_mem_stream.h"
#include "quorvex_util/util_snk_work.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::size_t BomLen(const char *data, std::size_t size) {
  return size >= 3 && data[0] == '\xEF' && data[1] == '\xBB' && data[2] == '\xBF' ? 3 : 0;
}

}  // namespace

qvx_CEditorSnkText::qvx_CEditorSnkText(const char *data, std::size_t size)
    : m_data(data), m_size(size), m_lastLine(1), m_lastLineStart(BomLen(data, size)) {}

// Stops on the '\n' itself, or at m_size when the last line has none; callers tell the two apart
// by comparing with m_size.
std::size_t qvx_CEditorSnkText::LineEnd(std::size_t offset) const {
  while (offset < m_size && m_data[offset] != '\n') ++offset;
  return offset;
}

// Past the string whose opening quote is at offset, or npos.
std::size_t qvx_CEditorSnkText::StrEnd(std::size_t offset) const {
  for (std::size_t i = offset + 1; i < m_size; ++i) {
    // A backslash takes the next byte with it, so an escaped quote does not end the string: for
    // "a\"b" at offset 0 the result is 6.
    if (m_data[i] == '\\')
      ++i;
    else if (m_data[i] == '"')
      return i + 1;
    else if (m_data[i] == '\n')
      break;
  }
  return qvx_EditorNoOffset;
}

// Past blanks and comments.
std::size_t qvx_CEditorSnkText::SkipBlank(std::size_t offset) const {
  while (offset < m_size) {
    if (IsBlank(m_data[offset]))
      ++offset;
    else if (m_data[offset] == '#')
      offset = LineEnd(offset);
    else
      break;
  }
  return offset;
}

std::size_t qvx_CEditorSnkText::OffsetOf(qvx_CUtilSnkPos pos) const {
  if (pos.line < 1 || pos.col < 1) return qvx_EditorNoOffset;
  if (pos.line < m_lastLine) {
    m_lastLine = 1;
    m_lastLineStart = BomLen(m_data, m_size);
  }
  while (m_lastLine < pos.line) {
    const std::size_t end = LineEnd(m_lastLineStart);
    if (end == m_size) return qvx_EditorNoOffset;
    m_lastLineStart = end + 1;
    ++m_lastLine;
  }
  const std::size_t offset = m_lastLineStart + static_cast<std::size_t>(pos.col - 1);
  return offset < m_size ? offset : qvx_EditorNoOffset;
}

std::size_t qvx_CEditorSnkText::ValueEnd(std::size_t offset) const {
  if (offset >= m_size) return qvx_EditorNoOffset;
  if (m_data[offset] == '"') return StrEnd(offset);
  if (m_data[offset] == '{') {
    const std::size_t close = ChunkClose(offset);
    // Adding 1 to qvx_EditorNoOffset would wrap to 0 and look like a real offset.
    return close == qvx_EditorNoOffset ? close : close + 1;
  }
  std::size_t end = offset;
  while (end < m_size) {
    const char c = m_data[end];
    if (IsBlank(c) || c == '{' || c == '}' || c == '"' || c == '#') break;
    ++end;
  }
  // An empty word means that offset stood on a blank or a delimiter, so no value starts there.
  return end > offset ? end : qvx_EditorNoOffset;
}

std::size_t qvx_CEditorSnkText::FieldEqEnd(std::size_t offset) const {
  if (offset >= m_size) return qvx_EditorNoOffset;
  std::size_t at = offset;
  while (at < m_size && !IsBlank(m_data[at]) && m_data[at] != '=' && m_data[at] != '#') ++at;
  if (at == offset) return qvx_EditorNoOffset;
  // Comments may stand between the name and its '=': a field "a", then "# x" and a line break,
  // still finds an '=' on the next line.
  at = SkipBlank(at);
  return at < m_size && m_data[at] == '=' ? at + 1 : qvx_EditorNoOffset;
}

std::size_t qvx_CEditorSnkText::ChunkClose(std::size_t offset) const {
  if (offset >= m_size || m_data[offset] != '{') return qvx_EditorNoOffset;
  int depth = 0;
  // Strings and comments are jumped over whole, so braces inside them do not count. In "{ a = { }
  // }" depth goes 1, 2, 1, 0 and the result is 10.
  for (std::size_t i = offset; i < m_size;) {
    const char c = m_data[i];
    if (c == '"') {
      i = StrEnd(i);
      if (i == qvx_EditorNoOffset) return i;
      continue;
    }
    if (c == '#') {
      i = LineEnd(i);
      continue;
    }
    if (c == '{') ++depth;
    if (c == '}' && --depth == 0) return i;
    ++i;
  }
  return qvx_EditorNoOffset;
}

std::string qvx_CEditorSnkText::LineBreak() const {
  const std::size_t end = LineEnd(0);
  return end > 0 && end < m_size && m_data[end - 1] == '\r' ? "\r\n" : "\n";
}

bool qvx_CEditorSnkText::Apply(std::vector<qvx_CEditorTextEdit> edits, std::string &out) const {
  // Stable, so insertions at the same offset come out in the order they were given.
  std::stable_sort(edits.begin(), edits.end(),
                   [](const qvx_CEditorTextEdit &a, const qvx_CEditorTextEdit &b) { return a.start < b.start; });
  std::string spliced;
  std::size_t from = 0;
  for (const qvx_CEditorTextEdit &edit : edits) {
    // from is where the previous edit ended in the old text, so a smaller start is an overlap;
    // edits that merely touch, such as [2,4) and [4,4), pass.
    if (edit.start < from || edit.end < edit.start || edit.end > m_size) return false;
    spliced.append(m_data + from, edit.start - from).append(edit.text);
    from = edit.end;
  }
  spliced.append(m_data + from, m_size - from);
  out.swap(spliced);
  return true;
}

bool qvx_EditorFieldsText(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, qvx_CUtilSnkChunk *chunk,
                          std::string &out) {
  const qvx_CUtilPtr<qvx_CUtilMemStream> mem(new qvx_CUtilMemStream(handler, info));
  if (!qvx_CUtilSnkWork::WriteStream(handler, info, mem.Get(), true, qvx_UtilSnkFormatText, chunk)) return false;
  out.assign(mem->GetData() ? mem->GetData() : "", static_cast<std::size_t>(mem->GetSize()));
  // The compact form ends the document with a line break; the caller places its own.
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return true;
}

bool qvx_EditorValuesText(const qvx_CUtilSnkField *field, std::string &out) {
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> one(new qvx_CUtilSnkChunk);
  qvx_CUtilSnkField *copy = one->ObtainField("v");
  for (int k = 0; k < field->GetIntCnt(); ++k) copy->AddInt(field->GetIntAt(k));
  for (int k = 0; k < field->GetFloatCnt(); ++k) copy->AddFloat(field->GetFloatAt(k));
  for (int k = 0; k < field->GetStrCnt(); ++k) copy->AddStr(field->GetStrAt(k));
  // A private handler collects the reports, and a single record counts as failure even when the
  // write itself succeeded.
  const qvx_CUtilPtr<qvx_CEditorMsgHandler> quiet(new qvx_CEditorMsgHandler(nullptr));
  std::string fields;
  if (!qvx_EditorFieldsText(quiet.Get(), qvx_CUtilStr(), one.Get(), fields) || !quiet->GetRecords().empty())
    return false;
  // "v =" then, when there are values, " " and the values.
  out = fields.size() > 4 ? fields.substr(4) : std::string();
  return true;
}
