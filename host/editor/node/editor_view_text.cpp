/*
 * Splits a text into lines for display, skipping a UTF-8 byte order mark, and goes on counting
 * after the line limit is reached.
 */
#include "editor/node/editor_view_text.h"

void qvx_EditorTextView(std::string_view bytes, nlohmann::ordered_json &out) {
  nlohmann::ordered_json lines = nlohmann::ordered_json::array();
  long long lineCnt = 0;
  std::size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  // A final line end opens no further line: "a\nb\n" gives two lines, and an empty text none.
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end == std::string_view::npos) end = bytes.size();
    if (end > start && bytes[end - 1] == '\r') --end;
    if (lineCnt < qvx_EditorTextMaxLines) lines.push_back(std::string(bytes.substr(start, end - start)));
    ++lineCnt;
    start = next;
  }
  out["lines"] = std::move(lines);
  out["line_cnt"] = lineCnt;
  out["truncated"] = lineCnt > qvx_EditorTextMaxLines;
}
