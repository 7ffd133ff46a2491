// Numbers read from a file's bytes by the views that look inside media files: big-endian (PNG,
// JPEG) and little-endian (BMP, GIF, WAV), at a position the caller has checked is in range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

inline std::uint32_t qvx_EditorByteAt(std::string_view b, std::size_t at) {
  return static_cast<unsigned char>(b[at]);
}
inline std::uint32_t qvx_EditorBe16(std::string_view b, std::size_t at) {
  return qvx_EditorByteAt(b, at) << 8 | qvx_EditorByteAt(b, at + 1);
}
inline std::uint32_t qvx_EditorBe32(std::string_view b, std::size_t at) {
  return qvx_EditorBe16(b, at) << 16 | qvx_EditorBe16(b, at + 2);
}
inline std::uint32_t qvx_EditorLe16(std::string_view b, std::size_t at) {
  return qvx_EditorByteAt(b, at) | qvx_EditorByteAt(b, at + 1) << 8;
}
inline std::uint32_t qvx_EditorLe32(std::string_view b, std::size_t at) {
  return qvx_EditorLe16(b, at) | qvx_EditorLe16(b, at + 2) << 16;
}
