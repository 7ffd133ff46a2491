// The "text" view: the document's lines (without their line ends; a "\r" before a "\n" goes
// too), the count of the whole text's lines, and truncated when only the first
// qvx_EditorTextMaxLines lines are given. Bytes that are not UTF-8 stay as they are; a leading
// byte order mark is dropped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

constexpr int qvx_EditorTextMaxLines = 20000;

struct qvx_CEditorTextLines {
  std::vector<std::string> lines;
  long long lineCnt = 0;
  bool truncated = false;
};

qvx_CEditorTextLines qvx_EditorTextView(std::string_view bytes);
