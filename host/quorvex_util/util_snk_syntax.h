// The lexical rules that the snk text reader and writer, the binary reader and writer and the
// field paths share: what a field name is, and what a UTF-8 sequence is. Internal to quorvex_util.
#pragma once

#include <cstdint>
#include <cstring>

constexpr bool qvx_UtilSnkIsNameStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

constexpr bool qvx_UtilSnkIsNameChar(unsigned char c) { return qvx_UtilSnkIsNameStart(c) || (c >= '0' && c <= '9'); }

// The words that read as values and so cannot be names.
inline bool qvx_UtilSnkIsReserved(const char *text, int len) {
  switch (len) {
    case 3:
      return std::memcmp(text, "inf", 3) == 0 || std::memcmp(text, "nan", 3) == 0;
    case 4:
      return std::memcmp(text, "true", 4) == 0;
    case 5:
      return std::memcmp(text, "false", 5) == 0;
    default:
      return false;
  }
}

// The first eight bytes of text (of at least len, 1 to 8) as a word, the first byte lowest,
// zeros after the first len bytes: the form in which the reader compares short names.
constexpr std::uint64_t qvx_UtilSnkWordOf(const char *text, int len) {
  std::uint64_t word = 0;
  for (int i = len - 1; i >= 0; --i) word = word << 8 | static_cast<unsigned char>(text[i]);
  return word;
}

// [A-Za-z_][A-Za-z0-9_]*, and not one of the reserved words.
inline bool qvx_UtilSnkIsName(const char *text, int len) {
  if (len <= 0 || !qvx_UtilSnkIsNameStart(static_cast<unsigned char>(text[0]))) return false;
  for (int i = 1; i < len; ++i)
    if (!qvx_UtilSnkIsNameChar(static_cast<unsigned char>(text[i]))) return false;
  return !qvx_UtilSnkIsReserved(text, len);
}

// The length of the well-formed UTF-8 sequence of two to four bytes that starts at text (whose
// first byte is 0x80 or above), or 0: no overlong forms, no surrogates, nothing above U+10FFFF.
inline int qvx_UtilSnkUtf8SeqLen(const unsigned char *text, const unsigned char *end) {
  const unsigned char c = text[0];
  int len;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (end - text < len) return 0;
  if (text[1] < lo || text[1] > hi) return 0;
  for (int i = 2; i < len; ++i)
    if (text[i] < 0x80 || text[i] > 0xBF) return 0;
  return len;
}
