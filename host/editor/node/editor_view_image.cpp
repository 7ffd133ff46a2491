/*
 * Tells a picture's format from its leading bytes and reads its width and height at the offsets
 * that format fixes. PNG, GIF and BMP need only a length check and fixed reads, while a JPEG's
 * size sits behind segments of varying length, which JpegSize walks. A format still null after the
 * tests means failure, so out is written only once a header was read.
 */
#include "editor/node/editor_view_image.h"

#include <cstdint>
#include <cstdlib>

#include "editor/node/editor_view_bytes.h"

namespace {

// The size from a JPEG's first frame header (SOF0 to SOF15, which are not DHT, JPG or DAC).
bool JpegSize(std::string_view b, std::uint32_t &width, std::uint32_t &height) {
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (qvx_EditorByteAt(b, at) != 0xFF) return false;
    const std::uint32_t marker = qvx_EditorByteAt(b, at + 1);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      at += 2;
      continue;
    }
    const std::uint32_t len = qvx_EditorBe16(b, at + 2);
    // The length counts its own two bytes, so a segment with len 16 ends at + 18, and a value
    // below 2 is malformed.
    if (len < 2) return false;
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      // Marker, length and a precision byte take five bytes, then come height and width, two bytes
      // each.
      if (at + 9 > b.size()) return false;
      height = qvx_EditorBe16(b, at + 5);
      width = qvx_EditorBe16(b, at + 7);
      return true;
    }
    at += 2 + len;
  }
  return false;
}

}  // namespace

void qvx_EditorImageView(std::string_view b, qvx_CEditorImageInfo &out, std::string &error) {
  std::uint32_t width = 0, height = 0;
  const char *format = nullptr;
  if (b.size() >= 24 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 && b.compare(12, 4, "IHDR") == 0) {
    format = "png";
    width = qvx_EditorBe32(b, 16);
    height = qvx_EditorBe32(b, 20);
  } else if (b.size() >= 4 && qvx_EditorByteAt(b, 0) == 0xFF && qvx_EditorByteAt(b, 1) == 0xD8) {
    if (JpegSize(b, width, height)) format = "jpeg";
  } else if (b.size() >= 10 && (b.compare(0, 6, "GIF87a") == 0 || b.compare(0, 6, "GIF89a") == 0)) {
    format = "gif";
    width = qvx_EditorLe16(b, 6);
    height = qvx_EditorLe16(b, 8);
  } else if (b.size() >= 26 && b.compare(0, 2, "BM") == 0) {
    format = "bmp";
    width = qvx_EditorLe32(b, 18);
    // A negative height means the rows run top down.
    const std::int32_t rows = static_cast<std::int32_t>(qvx_EditorLe32(b, 22));
    // Widened to 64 bits first, since the lowest 32-bit value, -2147483648, has no positive
    // counterpart in 32 bits.
    height = static_cast<std::uint32_t>(std::abs(static_cast<std::int64_t>(rows)));
  }
  if (!format) {
    error = "This is not a picture the editor can show (PNG, JPEG, GIF or BMP), or its header is cut short.";
    return;
  }
  out.format = format;
  out.width = width;
  out.height = height;
}
