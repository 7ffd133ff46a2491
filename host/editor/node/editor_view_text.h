// The "text" view: the document's lines ("lines", without their line ends; a "\r" before a
// "\n" goes too), "line_cnt" of the whole text, and "truncated" when only the first
// qvx_EditorTextMaxLines lines are given. Bytes that are not UTF-8 stay as they are (a dump with
// the "replace" error handler shows them as U+FFFD).
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

constexpr int qvx_EditorTextMaxLines = 20000;

void qvx_EditorTextView(std::string_view bytes, nlohmann::ordered_json &out);
