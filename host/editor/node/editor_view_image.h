// The "image" view: the picture's format ("png", "jpeg", "gif" or "bmp") and size, read from its
// header; the page shows the picture itself. A file that is none of these, or whose header is cut
// short, sets error instead and leaves out as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct qvx_CEditorImageInfo {
  std::string format;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

void qvx_EditorImageView(std::string_view bytes, qvx_CEditorImageInfo &out, std::string &error);
