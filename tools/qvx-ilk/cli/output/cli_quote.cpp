/*
 * Turns arbitrary bytes into forms fit for a line of text, a JSON string or base64. For paths and
 * descriptions a scan first decides whether quoting is needed, and one shared routine then escapes
 * the whole string, so plain text comes back unchanged. The JSON writer appends to the caller's
 * buffer, while the other functions return a new string. Where UTF-8 matters, a length of 0 from
 * qvx_CliUtf8Len is taken as a byte that starts no valid sequence.
 */
#include "cli_quote.h"

#include "cli_utf8.h"

namespace {

// Must flag every byte that Quoted escapes, the backslash on Windows excepted, or that byte would
// be printed raw.
bool NeedsQuotes(const std::string &path) {
  for (std::size_t i = 0; i < path.size();) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
#if defined(_WIN32)
    const bool backslash = false;
#else
    const bool backslash = c == '\\';
#endif
    if (c < 0x20 || c == 0x7F || c == '"' || backslash) return true;
    // Most paths are plain ASCII: a byte of it needs no decoding.
    if (c < 0x80) {
      ++i;
      continue;
    }
    const std::size_t len = qvx_CliUtf8Len(path, i);
    if (len == 0) return true;
    i += len;
  }
  return false;
}

bool HoldsControl(const std::string &text) {
  // Without the cast, where char is signed, a byte such as 0xC3 would be negative and pass for a
  // control character.
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

std::string Quoted(const std::string &path) {
  std::string quoted = "\"";
  for (std::size_t i = 0; i < path.size();) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    const char *escape = nullptr;
    switch (c) {
      case '\t': escape = "\\t"; break;
      case '\n': escape = "\\n"; break;
      case '\r': escape = "\\r"; break;
      case '\a': escape = "\\a"; break;
      case '\b': escape = "\\b"; break;
      case '\f': escape = "\\f"; break;
      case '\v': escape = "\\v"; break;
      case '"': escape = "\\\""; break;
      // On Windows too, backslashes are doubled once something else in the path has caused the
      // quoting.
      case '\\': escape = "\\\\"; break;
      default: break;
    }
    if (escape) {
      quoted += escape;
      ++i;
      continue;
    }
    // A control character is valid one-byte UTF-8, so its length is forced to 0 to send it to the
    // octal branch: 0x1B becomes \033. With three digits each time, a digit that follows in the
    // path cannot be read as part of the escape.
    const std::size_t len = c < 0x20 || c == 0x7F ? 0 : qvx_CliUtf8Len(path, i);
    if (len == 0) {
      quoted += '\\';
      quoted += static_cast<char>('0' + (c >> 6));
      quoted += static_cast<char>('0' + ((c >> 3) & 7));
      quoted += static_cast<char>('0' + (c & 7));
      ++i;
      continue;
    }
    quoted.append(path, i, len);
    i += len;
  }
  return quoted + "\"";
}

}  // namespace

std::string qvx_CliQuotePath(const std::string &path) { return NeedsQuotes(path) ? Quoted(path) : path; }

std::string qvx_CliQuoteDesc(const std::string &desc) { return HoldsControl(desc) ? Quoted(desc) : desc; }

std::string qvx_CliShownStr(const std::string &text) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown;
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      shown += '\\';
      shown += c;
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (byte < 0x20 || byte == 0x7F) {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    } else {
      shown += c;
    }
  }
  return shown;
}

void qvx_CliAppendJsonStr(std::string &out, const std::string &text) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20) {
      if (c == '\n') out += "\\n";
      else if (c == '\t') out += "\\t";
      else if (c == '\r') out += "\\r";
      else {
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
      ++i;
    } else {
      const std::size_t len = qvx_CliUtf8Len(text, i);
      if (len == 0) {
        // U+FFFD in UTF-8, one for each bad byte, since the scan moves on by a single byte and
        // tries again there.
        out += "\xEF\xBF\xBD";
        ++i;
      } else {
        out.append(text, i, len);
        i += len;
      }
    }
  }
  out += '"';
}

std::string qvx_CliBase64(const std::string &bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes make 24 bits, cut into four 6-bit indexes: "Man" gives TWFu.
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One or two bytes are left over and go to the high end of v, with zero bits below: "M" gives
  // TQ== and "Ma" gives TWE=.
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}
