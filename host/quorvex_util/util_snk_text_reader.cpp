#include "quorvex_util/util_snk_text_reader.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_snk_syntax.h"
#include "quorvex_util/util_snk_tree_builder.h"
#include "quorvex_util/util_str_buf.h"

// The lexer's small helpers go inline into its loop: calls would cost a good part of the time.
#if defined(__GNUC__)
#  define QVX_SNK_HOT_INLINE __attribute__((always_inline)) inline
#else
#  define QVX_SNK_HOT_INLINE inline
#endif

namespace {

// What a byte can start outside strings and comments.
enum CharClass : unsigned char { kOther, kSpace, kName, kNumber, kQuote, kOpen, kClose, kComment };

struct Tables {
  CharClass cls[256];
  bool delim[256];       // ends a number or a bare word
  bool plainInStr[256];  // stands for itself in a string (a raw DEL does, too)
};

constexpr Tables MakeTables() {
  Tables t{};
  for (int c = 0; c < 256; ++c) {
    t.cls[c] = kOther;
    t.delim[c] = false;
    t.plainInStr[c] = c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
  }
  for (int c = 'a'; c <= 'z'; ++c) t.cls[c] = kName;
  for (int c = 'A'; c <= 'Z'; ++c) t.cls[c] = kName;
  for (int c = '0'; c <= '9'; ++c) t.cls[c] = kNumber;
  const struct {
    unsigned char c;
    CharClass cls;
  } singles[] = {{'_', kName},  {'-', kNumber}, {'.', kNumber}, {'"', kQuote},  {'{', kOpen},   {'}', kClose},
                 {'#', kComment}, {' ', kSpace},  {'\t', kSpace},  {'\r', kSpace}, {'\n', kSpace}};
  for (const auto &single : singles) t.cls[single.c] = single.cls;
  const unsigned char ends[] = {' ', '\t', '\r', '\n', '{', '}', '"', '#'};
  for (unsigned char c : ends) t.delim[c] = true;
  return t;
}

constexpr Tables kTables = MakeTables();

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

int HexVal(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of eight decimal digits in a little-endian word: three multiplications instead of
// eight steps.
std::uint32_t EightDigits(std::uint64_t word) {
  word -= 0x3030303030303030ull;
  word = word * 10 + (word >> 8);
  const std::uint64_t mask = 0x000000FF000000FFull;
  const std::uint64_t mul1 = 100 + (1000000ull << 32);
  const std::uint64_t mul2 = 1 + (10000ull << 32);
  return static_cast<std::uint32_t>((((word & mask) * mul1) + (((word >> 16) & mask) * mul2)) >> 32);
}

// Whether all eight bytes of the word are decimal digits.
bool AreEightDigits(std::uint64_t word) {
  return ((word & 0xF0F0F0F0F0F0F0F0ull) | (((word + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) ==
         0x3333333333333333ull;
}

// Reads the run of digits at p and answers its end. The digits join a decimal mantissa that
// keeps at most 19 significant digits; *sigDigits counts every significant digit met (zeros
// before the first other digit of the number are not significant), so that more than 19 tells
// that some were left out.
QVX_SNK_HOT_INLINE const unsigned char *ReadDigits(const unsigned char *p, const unsigned char *end,
                                                   std::uint64_t *mantissa, int *sigDigits) {
  // Locals, so that the byte reads (which may alias anything) do not force them to memory.
  std::uint64_t m = *mantissa;
  int sig = *sigDigits;
  if (m == 0)
    while (p < end && *p == '0') ++p;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::uint64_t word;
  while (sig <= 11 && end - p >= 8 && (std::memcpy(&word, p, 8), AreEightDigits(word))) {
    m = m * 100000000 + EightDigits(word);
    sig += 8;
    p += 8;
  }
#endif
  for (; p < end && IsDigit(*p); ++p, ++sig)
    if (sig < 19) m = m * 10 + static_cast<unsigned>(*p - '0');
  *mantissa = m;
  *sigDigits = sig;
  return p;
}

// Powers of ten that a double holds exactly.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The decimal m * 10^e10 as a double, when one rounding gives the correctly rounded result: m
// and 10^|e10| are both exact doubles, and one IEEE multiplication or division rounds exactly
// once (Clinger). Not with x87 arithmetic, which would round twice.
bool FastDecimal(std::uint64_t m, int e10, bool neg, double *out) {
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
  if (m > (std::uint64_t{1} << 53) || e10 < -22 || e10 > 22) return false;
  double d = static_cast<double>(m);
  d = e10 < 0 ? d / kPow10[-e10] : d * kPow10[e10];
  *out = neg ? -d : d;
  return true;
#else
  (void)m;
  (void)e10;
  (void)neg;
  (void)out;
  return false;
#endif
}

// A short, printable piece of the document for a message.
qvx_CUtilStr Excerpt(const unsigned char *text, const unsigned char *end) {
  constexpr int kMax = 40;
  qvx_CUtilStrBuf out;
  int cnt = 0;
  for (; text < end && cnt < kMax; ++text, ++cnt) {
    if (*text >= 0x20 && *text < 0x7F) {
      out.Append(static_cast<char>(*text));
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      out.Append("\\x");
      out.Append(kHex[*text >> 4]);
      out.Append(kHex[*text & 15]);
    }
  }
  if (text < end) out.Append("...");
  return out.ToStr();
}

// How a byte shows in a message: 'c' for a printable one, byte 0xHH otherwise.
qvx_CUtilStr CharName(unsigned char c) {
  qvx_CUtilStrBuf out;
  if (c > 0x20 && c < 0x7F) {
    out.Append('\'');
    out.Append(static_cast<char>(c));
    out.Append('\'');
  } else {
    static const char kHex[] = "0123456789ABCDEF";
    out.Append("byte 0x");
    out.Append(kHex[c >> 4]);
    out.Append(kHex[c & 15]);
  }
  return out.ToStr();
}

class TextReader {
 public:
  TextReader(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &source, const char *data, int size)
      : m_handler(handler),
        m_source(source),
        m_p(reinterpret_cast<const unsigned char *>(data)),
        m_end(m_p + size),
        m_lineStart(m_p),
        m_line(1),
        m_builder(source, size) {}

  // Reads to the end or to the first error (reported); false after an error.
  bool ReadAll();
  qvx_CUtilPtr<qvx_CUtilSnkChunk> Finish() { return m_builder.Finish(); }

 private:
  qvx_CUtilSnkPos PosOf(const unsigned char *at) const {
    const std::ptrdiff_t col = at - m_lineStart;
    return qvx_CUtilSnkPos{m_line, col < INT_MAX ? static_cast<int>(col) + 1 : INT_MAX};
  }
  bool AtDelim(const unsigned char *at) const { return at == m_end || kTables.delim[*at]; }
  void SkipSpace();
  bool ReadWord();
  bool ReadNumber();
  bool ReadHex(const unsigned char *start, qvx_CUtilSnkPos pos);
  bool ReadFloat(const unsigned char *start, const unsigned char *end, qvx_CUtilSnkPos pos, std::uint64_t mantissa,
                 bool exact, int e10, bool neg);
  bool ReadString();
  bool ReadEscapedString(const unsigned char *open, qvx_CUtilSnkPos pos, const unsigned char *p);
  // The length of the character at p in a string, one that is not plain ASCII, a quote, a
  // backslash or a line end: a tab, or a UTF-8 sequence. 0 after reporting a control character
  // or invalid UTF-8.
  int StrCharLen(const unsigned char *p);
  bool OpenChunk();
  bool CloseChunk();
  bool NeedField(const unsigned char *at);

  bool UnterminatedString(qvx_CUtilSnkPos open) {
    return Fail("util/snk/util_snk_text.unterminated_string",
                "The string is not closed: expected '\"' before the end of the line.", open);
  }
  bool Fail(const char *ident, const char *text, qvx_CUtilSnkPos pos, const qvx_CUtilStr &info1 = qvx_CUtilStr(),
            const qvx_CUtilStr &info2 = qvx_CUtilStr());
  bool Unexpected(const unsigned char *at);
  bool BadNumber(const unsigned char *start, qvx_CUtilSnkPos pos);
  bool OutOfRange(const unsigned char *start, const unsigned char *end, qvx_CUtilSnkPos pos);

  qvx_CUtilMsgHandler *m_handler;
  qvx_CUtilStr m_source;
  const unsigned char *m_p;
  const unsigned char *const m_end;
  const unsigned char *m_lineStart;
  int m_line;
  qvx_CUtilSnkTreeBuilder m_builder;
  qvx_CUtilStrBuf m_buf;  // the text of a string with escapes
};

bool TextReader::ReadAll() {
  m_builder.OpenChunk(qvx_CUtilSnkPos{1, 1});
  if (m_end - m_p >= 3 && m_p[0] == 0xEF && m_p[1] == 0xBB && m_p[2] == 0xBF) {
    m_p += 3;
    m_lineStart = m_p;
  }
  for (;;) {
    SkipSpace();
    if (m_p == m_end) {
      if (m_builder.GetDepth() == 0) return true;
      return Fail("util/snk/util_snk_text.unterminated_chunk",
                  "The chunk that opens at [1] is not closed: expected '}' before the end of the document.",
                  PosOf(m_p), qvx_UtilSnkInfoOf(m_source, m_builder.GetChunkPos()));
    }
    bool ok;
    switch (kTables.cls[*m_p]) {
      case kName:
        ok = ReadWord();
        break;
      case kNumber:
        ok = NeedField(m_p) && ReadNumber();
        break;
      case kQuote:
        ok = NeedField(m_p) && ReadString();
        break;
      case kOpen:
        ok = NeedField(m_p) && OpenChunk();
        break;
      case kClose:
        ok = CloseChunk();
        break;
      default:
        ok = Unexpected(m_p);
        break;
    }
    if (!ok) return false;
  }
}

QVX_SNK_HOT_INLINE void TextReader::SkipSpace() {
  const unsigned char *p = m_p;
  while (p < m_end) {
    const unsigned char c = *p;
    if (c == ' ' || c == '\t' || c == '\r') {
      ++p;
    } else if (c == '\n') {
      ++p;
      ++m_line;
      m_lineStart = p;
      // Indentation comes in runs of blanks: four at a time.
      std::uint32_t word;
      while (m_end - p >= 4 && (std::memcpy(&word, p, 4), word == 0x20202020u)) p += 4;
    } else if (c == '#') {
      const void *eol = std::memchr(p, '\n', static_cast<std::size_t>(m_end - p));
      p = eol ? static_cast<const unsigned char *>(eol) : m_end;
    } else {
      break;
    }
  }
  m_p = p;
}

bool TextReader::NeedField(const unsigned char *at) {
  if (m_builder.HasOpenField()) return true;
  return Fail("util/snk/util_snk_text.expected_name",
              "A value cannot stand here: expected a field name (name = values).", PosOf(at));
}

bool TextReader::ReadWord() {
  const unsigned char *start = m_p;
  const qvx_CUtilSnkPos pos = PosOf(start);
  while (m_p < m_end && qvx_UtilSnkIsNameChar(*m_p)) ++m_p;
  const char *text = reinterpret_cast<const char *>(start);
  const int len = static_cast<int>(m_p - start);
  if (qvx_UtilSnkIsReserved(text, len)) {
    if (!NeedField(start)) return false;
    if (!AtDelim(m_p)) return Unexpected(m_p);
    switch (text[0]) {
      case 't':
        m_builder.AddInt(1, pos);
        break;
      case 'f':
        m_builder.AddInt(0, pos);
        break;
      case 'i':
        m_builder.AddFloat(std::numeric_limits<double>::infinity(), pos);
        break;
      default:
        m_builder.AddFloat(std::numeric_limits<double>::quiet_NaN(), pos);
        break;
    }
    return true;
  }
  SkipSpace();
  if (m_p == m_end || *m_p != '=')
    return Fail("util/snk/util_snk_text.expected_eq",
                "The name \"[1]\" is not followed by '=': expected name = values (a bare word is no value).", pos,
                Excerpt(start, start + len));
  ++m_p;
  qvx_CUtilSnkPos firstPos;
  if (!m_builder.OpenField(m_builder.InternName(text, len), pos, &firstPos))
    return Fail("util/snk/util_snk_text.duplicate_name",
                "The field \"[1]\" is in this chunk already (at [2]): names are unique within a chunk.", pos,
                Excerpt(start, start + len), qvx_UtilSnkInfoOf(m_source, firstPos));
  return true;
}

bool TextReader::ReadNumber() {
  const unsigned char *start = m_p;
  const qvx_CUtilSnkPos pos = PosOf(start);
  const unsigned char *p = start;
  const bool neg = *p == '-';
  if (neg) ++p;
  if (neg && p < m_end && *p == 'i') {
    const unsigned char *word = p;
    while (p < m_end && qvx_UtilSnkIsNameChar(*p)) ++p;
    if (p - word != 3 || std::memcmp(word, "inf", 3) != 0 || !AtDelim(p)) return BadNumber(start, pos);
    m_builder.AddFloat(-std::numeric_limits<double>::infinity(), pos);
    m_p = p;
    return true;
  }
  if (!neg && m_end - p >= 2 && p[0] == '0' && p[1] == 'x') return ReadHex(start, pos);

  // The digits of the integer and fraction parts, as one decimal mantissa while it fits.
  std::uint64_t mantissa = 0;
  int sigDigits = 0;
  const unsigned char *intDigits = p;
  p = ReadDigits(p, m_end, &mantissa, &sigDigits);
  const int intLen = static_cast<int>(p - intDigits);
  bool isFloat = false;
  int fracLen = 0;
  if (p < m_end && *p == '.') {
    isFloat = true;
    const unsigned char *frac = ++p;
    p = ReadDigits(p, m_end, &mantissa, &sigDigits);
    fracLen = static_cast<int>(p - frac);
  }
  int exp = 0;
  if (p < m_end && (*p == 'e' || *p == 'E')) {
    isFloat = true;
    ++p;
    bool expNeg = false;
    if (p < m_end && (*p == '+' || *p == '-')) expNeg = *p++ == '-';
    const unsigned char *expDigits = p;
    while (p < m_end && IsDigit(*p)) {
      if (exp < 100000) exp = exp * 10 + (*p - '0');
      ++p;
    }
    if (p == expDigits) return BadNumber(start, pos);
    if (expNeg) exp = -exp;
  }
  if (!AtDelim(p)) return BadNumber(start, pos);

  if (isFloat) {
    if (intLen == 0 && fracLen == 0) return BadNumber(start, pos);
    // Digits past the fraction's 19th significant one (or fraction digits beyond what the
    // mantissa took) leave the fast path to from_chars.
    const bool exact = sigDigits <= 19;
    if (!ReadFloat(start, p, pos, mantissa, exact, exp - fracLen, neg)) return false;
    m_p = p;
    return true;
  }
  if (intLen == 0 || (intLen > 1 && *intDigits == '0')) return BadNumber(start, pos);
  // Ten digits at most, so the mantissa holds the whole magnitude.
  if (intLen > 10) return OutOfRange(start, p, pos);
  const std::uint64_t magnitude = mantissa;
  if (magnitude > (neg ? 2147483648ull : 2147483647ull)) return OutOfRange(start, p, pos);
  const std::int32_t value =
      neg ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude)) : static_cast<std::int32_t>(magnitude);
  m_builder.AddInt(value, pos);
  m_p = p;
  return true;
}

bool TextReader::ReadFloat(const unsigned char *start, const unsigned char *end, qvx_CUtilSnkPos pos,
                           std::uint64_t mantissa, bool exact, int e10, bool neg) {
  double value;
  if (!exact || !FastDecimal(mantissa, e10, neg, &value)) {
    const std::from_chars_result result = std::from_chars(reinterpret_cast<const char *>(start),
                                                          reinterpret_cast<const char *>(end), value);
    if (result.ec == std::errc::result_out_of_range) return OutOfRange(start, end, pos);
    if (result.ec != std::errc() || result.ptr != reinterpret_cast<const char *>(end)) return BadNumber(start, pos);
  }
  m_builder.AddFloat(value, pos);
  return true;
}

bool TextReader::ReadHex(const unsigned char *start, qvx_CUtilSnkPos pos) {
  const unsigned char *p = start + 2;
  std::uint32_t bits = 0;
  int cnt = 0;
  for (; p < m_end && HexVal(*p) >= 0; ++p, ++cnt)
    if (cnt < 8) bits = bits << 4 | static_cast<std::uint32_t>(HexVal(*p));
  if (cnt == 0 || !AtDelim(p)) return BadNumber(start, pos);
  if (cnt > 8) return OutOfRange(start, p, pos);
  // The 32 bits as a two's-complement int.
  const std::int32_t value = bits <= 0x7FFFFFFFu ? static_cast<std::int32_t>(bits)
                                                 : -static_cast<std::int32_t>(~bits) - 1;
  m_builder.AddInt(value, pos);
  m_p = p;
  return true;
}

bool TextReader::ReadString() {
  const unsigned char *open = m_p;
  const qvx_CUtilSnkPos pos = PosOf(open);
  const unsigned char *p = open + 1;
  for (;;) {
    while (p < m_end && kTables.plainInStr[*p]) ++p;
    if (p == m_end || *p == '\n' || *p == '\r')
      return UnterminatedString(pos);
    const unsigned char c = *p;
    if (c == '"') {
      m_builder.AddStr(reinterpret_cast<const char *>(open + 1), static_cast<int>(p - open - 1), pos);
      m_p = p + 1;
      return true;
    }
    if (c == '\\') return ReadEscapedString(open, pos, p);
    const int len = StrCharLen(p);
    if (len == 0) return false;
    p += len;
  }
}

int TextReader::StrCharLen(const unsigned char *p) {
  const unsigned char c = *p;
  if (c == '\t') return 1;
  if (c < 0x20) {
    Fail("util/snk/util_snk_text.control_char",
         "A control character ([1]) in a string: write it as an escape (\\n, \\t, \\r or \\xHH).", PosOf(p),
         CharName(c));
    return 0;
  }
  const int len = qvx_UtilSnkUtf8SeqLen(p, m_end);
  if (len == 0) Fail("util/snk/util_snk_text.bad_utf8", "A string holds invalid UTF-8 ([1]).", PosOf(p), CharName(c));
  return len;
}

bool TextReader::ReadEscapedString(const unsigned char *open, qvx_CUtilSnkPos pos, const unsigned char *p) {
  m_buf.Clear();
  m_buf.Append(reinterpret_cast<const char *>(open + 1), static_cast<int>(p - open - 1));
  for (;;) {
    const unsigned char *run = p;
    while (p < m_end && kTables.plainInStr[*p]) ++p;
    m_buf.Append(reinterpret_cast<const char *>(run), static_cast<int>(p - run));
    if (p == m_end || *p == '\n' || *p == '\r')
      return UnterminatedString(pos);
    const unsigned char c = *p;
    if (c == '"') break;
    if (c == '\\') {
      const unsigned char *escape = p;
      if (m_end - p < 2 || p[1] == '\n' || p[1] == '\r')
        return UnterminatedString(pos);
      switch (p[1]) {
        case '"':
        case '\\':
          m_buf.Append(static_cast<char>(p[1]));
          p += 2;
          continue;
        case 'n':
          m_buf.Append('\n');
          p += 2;
          continue;
        case 't':
          m_buf.Append('\t');
          p += 2;
          continue;
        case 'r':
          m_buf.Append('\r');
          p += 2;
          continue;
        case 'x':
          if (m_end - p >= 4 && HexVal(p[2]) >= 0 && HexVal(p[3]) >= 0) {
            const int byte = HexVal(p[2]) * 16 + HexVal(p[3]);
            if (byte == 0)
              return Fail("util/snk/util_snk_text.zero_char", "\\x00 cannot stand in a string: strings hold no zero byte.",
                          PosOf(escape));
            m_buf.Append(static_cast<char>(byte));
            p += 4;
            continue;
          }
          break;
        default:
          break;
      }
      const unsigned char *escEnd = p + 2;
      if (p[1] == 'x')
        while (escEnd < m_end && escEnd < p + 4 && kTables.plainInStr[*escEnd]) ++escEnd;
      return Fail("util/snk/util_snk_text.bad_escape",
                  "Unknown escape \"[1]\" in a string: expected \\\" \\\\ \\n \\t \\r or \\x and two hex digits.",
                  PosOf(escape), Excerpt(escape, escEnd));
    }
    const int len = StrCharLen(p);
    if (len == 0) return false;
    m_buf.Append(reinterpret_cast<const char *>(p), len);
    p += len;
  }
  m_builder.AddStr(m_buf.GetData(), m_buf.GetLen(), pos);
  m_p = p + 1;
  return true;
}

bool TextReader::OpenChunk() {
  const qvx_CUtilSnkPos pos = PosOf(m_p);
  if (m_builder.GetDepth() >= qvx_UtilSnkMaxDepth) {
    qvx_CUtilStrBuf limit;
    limit.AppendInt(qvx_UtilSnkMaxDepth);
    return Fail("util/snk/util_snk_text.too_deep", "Chunks nest deeper than [1] levels here.", pos, limit.ToStr());
  }
  m_builder.OpenChunk(pos);
  ++m_p;
  return true;
}

bool TextReader::CloseChunk() {
  if (m_builder.GetDepth() == 0) return Unexpected(m_p);
  m_builder.CloseChunk();
  ++m_p;
  return true;
}

bool TextReader::Fail(const char *ident, const char *text, qvx_CUtilSnkPos pos, const qvx_CUtilStr &info1,
                      const qvx_CUtilStr &info2) {
  qvx_CUtilMsg msg(ident, text);
  msg.AddInfo(qvx_UtilSnkInfoOf(m_source, pos));
  if (!info1.IsEmpty() || !info2.IsEmpty()) msg.AddInfo(info1);
  if (!info2.IsEmpty()) msg.AddInfo(info2);
  qvx_CUtilMsgHandler::ReportTo(m_handler, qvx_UtilMsgSevError, msg);
  return false;
}

bool TextReader::Unexpected(const unsigned char *at) {
  const bool inChunk = m_builder.GetDepth() > 0;
  const char *expected;
  if (m_builder.HasOpenField())
    expected = inChunk ? "a value, a field name or '}'" : "a value, a field name or the end of the document";
  else
    expected = inChunk ? "a field name or '}'" : "a field name";
  return Fail("util/snk/util_snk_text.unexpected", "Unexpected [1]: expected [2].", PosOf(at), CharName(*at),
              qvx_CUtilStr(expected));
}

bool TextReader::BadNumber(const unsigned char *start, qvx_CUtilSnkPos pos) {
  const unsigned char *end = start + 1;
  while (end < m_end && !kTables.delim[*end]) ++end;
  return Fail("util/snk/util_snk_text.bad_number",
              "Malformed number \"[1]\": expected an int (12, -3, 0x1F) or a float (0.5, -2.0, 1e-3, inf, nan), "
              "ending at white space, a brace, a quote or a comment.",
              pos, Excerpt(start, end));
}

bool TextReader::OutOfRange(const unsigned char *start, const unsigned char *end, qvx_CUtilSnkPos pos) {
  return Fail("util/snk/util_snk_text.number_range",
              "The number [1] is out of range: expected an int from -2147483648 to 2147483647 (or 0x and at most 8 "
              "hex digits), or a float within the range of a double.",
              pos, Excerpt(start, end));
}

}  // namespace

qvx_CUtilPtr<qvx_CUtilSnkChunk> qvx_CUtilSnkTextReader::Read(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &source,
                                                             const char *data, int size, bool keepPartial) {
  TextReader reader(handler, source, data, size > 0 ? size : 0);
  if (!reader.ReadAll() && !keepPartial) return nullptr;
  return reader.Finish();
}
