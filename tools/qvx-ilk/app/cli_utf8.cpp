/*
 * Decodes one character at a time and checks its value; the whole-text check steps by the lengths
 * found.
 */
#include "cli_utf8.h"

std::size_t qvx_CliUtf8Len(const std::string &text, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) return 1;
  std::size_t len;
  unsigned min;
  unsigned value;
  // C0 and C1 could only begin overlong forms, so they fall through to 0.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2, min = 0x80, value = c & 0x1Fu;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3, min = 0x800, value = c & 0x0Fu;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4, min = 0x10000, value = c & 0x07u;
  } else {
    return 0;
  }
  // Keeps the loop below inside the text when a character is cut off at its end.
  if (i + len > text.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
    value = (value << 6) | (next & 0x3Fu);
  }
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return len;
}

bool qvx_CliIsUtf8(const std::string &text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = qvx_CliUtf8Len(text, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}
