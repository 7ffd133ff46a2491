/*
 * Splits a text at each "\n" into lines, with no empty last line for a closing "\n": "a\n\n" gives
 * "a" and "".
 */
#include "editor/node/editor_view_text.h"

qvx_CEditorTextLines qvx_EditorTextView(std::string_view bytes) {
  qvx_CEditorTextLines text;
  std::size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end == std::string_view::npos) end = bytes.size();
    if (end > start && bytes[end - 1] == '\r') --end;
    // Past the limit, lines are still counted but not stored, so lineCnt covers the whole text.
    if (text.lineCnt < qvx_EditorTextMaxLines) text.lines.emplace_back(bytes.substr(start, end - start));
    ++text.lineCnt;
    start = next;
  }
  text.truncated = text.lineCnt > qvx_EditorTextMaxLines;
  return text;
}
