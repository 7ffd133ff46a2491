#include "quorvex_util/util_snk_text_reader.h"

#include <atomic>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_snk_decimal.h"
#include "quorvex_util/util_snk_syntax.h"
#include "quorvex_util/util_snk_tree_builder.h"
#include "quorvex_util/util_str_buf.h"

// SSE2 is part of every x86-64 processor; the 32-bit build enables it for this file alone
// (cmake/QvxSimd.cmake), and QVX_SNK_NO_SSE2 leaves the portable path alone.
#if defined(__SSE2__) && !defined(QVX_SNK_NO_SSE2)
#  include <emmintrin.h>
#  define QVX_SNK_SSE2 1
#else
#  define QVX_SNK_SSE2 0
#endif

// The lexer's small helpers go inline into its loop: calls would cost a good part of the time.
#if defined(__GNUC__)
#  define QVX_SNK_HOT_INLINE __attribute__((always_inline)) inline
#  define QVX_SNK_COLD __attribute__((noinline, cold))
#  define QVX_SNK_LIKELY(cond) __builtin_expect(!!(cond), 1)
#else
#  define QVX_SNK_HOT_INLINE inline
#  define QVX_SNK_COLD
#  define QVX_SNK_LIKELY(cond) (cond)
#endif

namespace {

// Whether reads take the SSE2 path (in a build that has it). Process-wide, for tests that run
// both paths; nothing else changes it.
std::atomic<bool> g_useSimd{true};

// What a token's first byte makes of it (blanks and comments never reach the reader).
enum CharClass : unsigned char { kOther, kName, kNumber, kQuote, kOpen, kClose };

struct Tables {
  CharClass cls[256];
  bool delim[256];       // ends a number or a bare word
  bool plainInStr[256];  // stands for itself in a string (a raw DEL does, too)
  bool plainStart[256];  // starts a token: no blank, no '#'
  bool nameChar[256];
};

constexpr Tables MakeTables() {
  Tables t{};
  for (int c = 0; c < 256; ++c) {
    t.cls[c] = kOther;
    t.delim[c] = false;
    t.plainInStr[c] = c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
    t.nameChar[c] = qvx_UtilSnkIsNameChar(static_cast<unsigned char>(c));
    t.plainStart[c] = c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '#';
  }
  for (int c = 'a'; c <= 'z'; ++c) t.cls[c] = kName;
  for (int c = 'A'; c <= 'Z'; ++c) t.cls[c] = kName;
  for (int c = '0'; c <= '9'; ++c) t.cls[c] = kNumber;
  const struct {
    unsigned char c;
    CharClass cls;
  } singles[] = {{'_', kName}, {'-', kNumber}, {'.', kNumber}, {'"', kQuote}, {'{', kOpen}, {'}', kClose}};
  for (const auto &single : singles) t.cls[single.c] = single.cls;
  const unsigned char ends[] = {' ', '\t', '\r', '\n', '{', '}', '"', '#'};
  for (unsigned char c : ends) t.delim[c] = true;
  return t;
}

constexpr Tables kTables = MakeTables();

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The index of the lowest set bit of a non-zero word.
QVX_SNK_HOT_INLINE int LowBit(std::uint64_t word) {
#if defined(__GNUC__)
  return __builtin_ctzll(word);
#else
  int at = 0;
  while (!(word & 1)) word >>= 1, ++at;
  return at;
#endif
}

// The index of the highest set bit of a non-zero word.
QVX_SNK_HOT_INLINE int HighBit(std::uint32_t word) {
#if defined(__GNUC__)
  return 31 - __builtin_clz(word);
#else
  int at = 31;
  while (!(word >> at)) --at;
  return at;
#endif
}

QVX_SNK_HOT_INLINE int BitCnt(std::uint32_t word) {
  int cnt = 0;
  for (; word; word &= word - 1) ++cnt;
  return cnt;
}

int HexVal(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Eight bytes as a little-endian word, whatever the machine, so that byte i is bits 8i..8i+7.
QVX_SNK_HOT_INLINE std::uint64_t Load8(const unsigned char *p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

// How many of the eight bytes of word, from the first, are decimal digits.
QVX_SNK_HOT_INLINE int LeadingDigits(std::uint64_t word) {
  const std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full, high = 0x8080808080808080ull;
  const std::uint64_t x = word ^ 0x3030303030303030ull;  // digits become 0..9
  // The high bit of each byte that is above 9 (no carry crosses a byte: 0x7F + 0x76 < 0x100).
  const std::uint64_t above9 = (((x & low7) + 0x7676767676767676ull) | x) & high;
  // With no byte above 9, the top bit alone answers 7 and the test adds one (a branch here would
  // be mispredicted from number to number).
  return (LowBit(above9 | high << 56) >> 3) + (above9 == 0);
}

// The value of the first n (0 to 8) bytes of word, which are digits: they move to the top of the
// word (in two shifts, so that n == 0, a shift by 64 in all, leaves nothing) and join pairwise,
// then in fours, in three multiplications.
QVX_SNK_HOT_INLINE std::uint32_t DigitsValue(std::uint64_t word, int n) {
  const int shift = 64 - 8 * n;
  std::uint64_t x = ((word ^ 0x3030303030303030ull) << (shift >> 1)) << (shift - (shift >> 1));
  x = x * 10 + (x >> 8);
  const std::uint64_t mask = 0x000000FF000000FFull;
  const std::uint64_t mul1 = 100 + (1000000ull << 32);
  const std::uint64_t mul2 = 1 + (10000ull << 32);
  return static_cast<std::uint32_t>((((x & mask) * mul1) + (((x >> 16) & mask) * mul2)) >> 32);
}

// For len of 0 to 16, the masks of the first len bytes of two words.
struct NameWordMasks {
  std::uint64_t masks[17][2];
};

constexpr NameWordMasks MakeNameWordMasks() {
  NameWordMasks t{};
  for (int len = 0; len <= 16; ++len)
    for (int i = 0; i < len; ++i) t.masks[len][i / 8] |= std::uint64_t{0xFF} << (8 * (i % 8));
  return t;
}

constexpr NameWordMasks kNameWordMasks = MakeNameWordMasks();

// The first len bytes (0 to 16) of the 16 readable at text as two words (as Load8 gives them),
// zeros after them.
QVX_SNK_HOT_INLINE void NameWords(const unsigned char *text, int len, std::uint64_t words[2]) {
  words[0] = Load8(text) & kNameWordMasks.masks[len][0];
  words[1] = Load8(text + 8) & kNameWordMasks.masks[len][1];
}

// Whether the first word of a name of at most 16 bytes (its words as NameWords gives them) is
// that of a reserved word: the zeros after a name tell its length.
QVX_SNK_HOT_INLINE bool IsReservedWord(std::uint64_t first) {
  return first == qvx_UtilSnkWordOf("inf", 3) || first == qvx_UtilSnkWordOf("nan", 3) ||
         first == qvx_UtilSnkWordOf("true", 4) || first == qvx_UtilSnkWordOf("false", 5);
}

// The powers of ten in 64 bits that the numbers' digits need.
constexpr std::uint64_t kPow10[] = {1,
                                    10,
                                    100,
                                    1000,
                                    10000,
                                    100000,
                                    1000000,
                                    10000000,
                                    100000000,
                                    1000000000,
                                    10000000000,
                                    100000000000,
                                    1000000000000,
                                    10000000000000,
                                    100000000000000,
                                    1000000000000000,
                                    10000000000000000};

// Reads the digits at p, eight at a time, in at most words words (all readable), into *value
// (times ten for each digit). Answers how many there were; 8 * words tells that more may follow.
template <int words>
QVX_SNK_HOT_INLINE int ReadDigitWords(const unsigned char *p, std::uint64_t *value) {
  std::uint64_t v = *value;
  int cnt = 0;
  for (int w = 0; w < words; ++w) {
    const std::uint64_t word = Load8(p + cnt);
    const int n = LeadingDigits(word);
    v = v * kPow10[n] + DigitsValue(word, n);
    cnt += n;
    if (n < 8) break;
  }
  *value = v;
  return cnt;
}

// Reads the run of digits at p and answers its end. The digits join a decimal mantissa that
// keeps at most 19 significant digits; *sigDigits counts every significant digit met (zeros
// before the first other digit of the number are not significant), so that more than 19 tells
// that some were left out.
const unsigned char *ReadDigits(const unsigned char *p, const unsigned char *end, std::uint64_t *mantissa,
                                int *sigDigits) {
  std::uint64_t m = *mantissa;
  int sig = *sigDigits;
  if (m == 0)
    while (p < end && *p == '0') ++p;
  for (; p < end && IsDigit(*p); ++p, ++sig)
    if (sig < 19) m = m * 10 + static_cast<unsigned>(*p - '0');
  *mantissa = m;
  *sigDigits = sig;
  return p;
}

#if QVX_SNK_SSE2
// Classes of the sixteen bytes at p, one bit each (bit i for byte i).

QVX_SNK_HOT_INLINE __m128i Load16(const unsigned char *p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

QVX_SNK_HOT_INLINE std::uint32_t MaskOf(__m128i bytes) { return static_cast<std::uint32_t>(_mm_movemask_epi8(bytes)); }

// Bytes of lo..hi (unsigned): a byte minus lo is at most hi - lo exactly when the smaller of
// the two is itself.
QVX_SNK_HOT_INLINE __m128i InRange(__m128i bytes, char lo, char hi) {
  const __m128i off = _mm_sub_epi8(bytes, _mm_set1_epi8(lo));
  return _mm_cmpeq_epi8(_mm_min_epu8(off, _mm_set1_epi8(static_cast<char>(hi - lo))), off);
}

// Space, tab, CR and LF; *lineEnds gets the LFs alone.
QVX_SNK_HOT_INLINE std::uint32_t BlankMask(const unsigned char *p, std::uint32_t *lineEnds) {
  const __m128i bytes = Load16(p);
  const __m128i lf = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'));
  const __m128i others = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                      _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')),
                                                   _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))));
  *lineEnds = MaskOf(lf);
  return MaskOf(_mm_or_si128(lf, others));
}

// Spaces.
QVX_SNK_HOT_INLINE std::uint32_t SpaceMask(const unsigned char *p) {
  return MaskOf(_mm_cmpeq_epi8(Load16(p), _mm_set1_epi8(' ')));
}

// What stands for itself in a string: all but '"', '\\', the control characters and the bytes of
// 0x80 and above (as signed bytes, both of the last are below 0x20).
QVX_SNK_HOT_INLINE std::uint32_t PlainStrMask(const unsigned char *p) {
  const __m128i bytes = Load16(p);
  const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                                  _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))),
                                     _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)));
  return ~MaskOf(stops) & 0xFFFF;
}

// [A-Za-z0-9_]: a letter's lowercase form (bit 0x20 set) is in a..z, and nothing else's is.
QVX_SNK_HOT_INLINE std::uint32_t NameMask(const unsigned char *p) {
  const __m128i bytes = Load16(p);
  const __m128i letters = InRange(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), 'a', 'z');
  const __m128i digits = InRange(bytes, '0', '9');
  const __m128i under = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('_'));
  return MaskOf(_mm_or_si128(_mm_or_si128(letters, digits), under));
}

// The decimal digits among the sixteen bytes at p.
QVX_SNK_HOT_INLINE std::uint32_t DigitMask(const unsigned char *p) { return MaskOf(InRange(Load16(p), '0', '9')); }

// For n of 0 to 16, ones in the last n of sixteen bytes.
struct LastBytes {
  unsigned char mask[17][16];
};

constexpr LastBytes MakeLastBytes() {
  LastBytes t{};
  for (int n = 0; n <= 16; ++n)
    for (int i = 16 - n; i < 16; ++i) t.mask[n][i] = 0xFF;
  return t;
}

constexpr LastBytes kLastBytes = MakeLastBytes();

QVX_SNK_HOT_INLINE __m128i LastBytesMask(int n) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(kLastBytes.mask[n]));
}

// The value of the last n (0 to 16) of the sixteen bytes, which are digits, the first of them
// the most significant: the others become zeros, then neighbours join in pairs, fours and eights
// with multiply-adds, the last two in scalar.
QVX_SNK_HOT_INLINE std::uint64_t LastDigitsValue(__m128i bytes, int n) {
  const __m128i digits = _mm_and_si128(_mm_sub_epi8(bytes, _mm_set1_epi8('0')), LastBytesMask(n));
  const __m128i zero = _mm_setzero_si128();
  const __m128i tens = _mm_set1_epi32(1 << 16 | 10);  // 16-bit lanes 10, 1, 10, 1, ...
  const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), tens),
                                        _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), tens));
  const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(1 << 16 | 100));
  const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(1 << 16 | 10000));
  const std::uint32_t high = static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights));
  const std::uint32_t low = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4)));
  return std::uint64_t{high} * 100000000 + low;
}

QVX_SNK_HOT_INLINE std::uint64_t LastDigitsValue(const unsigned char *p, int n) { return LastDigitsValue(Load16(p), n); }

// The value of a decimal's digits when the sixteen bytes at p end with its fraction of fracLen
// digits, before which stand its point and intLen digits of its int (all within the sixteen, or
// none): the int's bytes move one on, over the point, and the last intLen + fracLen are
// converted at once.
QVX_SNK_HOT_INLINE std::uint64_t JoinedDigitsValue(const unsigned char *p, int intLen, int fracLen) {
  const __m128i bytes = Load16(p);
  const __m128i frac = LastBytesMask(fracLen);
  const __m128i joined = _mm_or_si128(_mm_and_si128(frac, bytes), _mm_andnot_si128(frac, _mm_slli_si128(bytes, 1)));
  return LastDigitsValue(joined, intLen + fracLen);
}
#endif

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

// The reader proper: one pass, token by token. With kSimd, blanks, names, strings and numbers
// are measured sixteen bytes at a time with SSE2, and a number's digits converted sixteen at a
// time; the portable path measures byte by byte and converts eight digits at a time. Numbers of
// unusual forms, and those near the document's edges, take one careful path on both.
template <bool kSimd>
class TextReader {
 public:
  // The document from begin to end; the text from first on (past a byte order mark).
  TextReader(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &source, const unsigned char *begin,
             const unsigned char *first, const unsigned char *end)
      : m_handler(handler),
        m_source(source),
        m_p(first),
        m_end(end),
        m_lineStart(first),
        m_line(1),
        m_simdFrom(end - begin >= 16 + kShortNumberRoom ? begin + 16 : end),
        m_simdSpan(end - begin >= 16 + kShortNumberRoom ? static_cast<std::size_t>(end - begin - 16 - kShortNumberRoom)
                                                         : 0),
        m_builder(source, static_cast<int>(end - begin)) {}

  // Reads to the end or to the first error (reported); false after an error.
  bool ReadAll();
  qvx_CUtilPtr<qvx_CUtilSnkChunk> Finish() { return m_builder.Finish(); }

 private:
  // Room for the widest number that the short path reads, with its delimiter.
  static constexpr int kShortNumberRoom = 48;

  // The position of at (before the end), on the line of the last token: a column below the
  // document's size, which is an int.
  qvx_CUtilSnkPos PosOf(const unsigned char *at) const {
    return qvx_CUtilSnkPos{m_line, static_cast<int>(at - m_lineStart) + 1};
  }
  qvx_CUtilSnkPos EndPos() const {
    const std::ptrdiff_t col = m_end - m_lineStart;
    return qvx_CUtilSnkPos{m_line, col < INT_MAX ? static_cast<int>(col) + 1 : INT_MAX};
  }
  // The first byte of the next token after m_p, past blanks and comments, or the end; m_p
  // moves there. Mostly one blank stands between the tokens of a line.
  const unsigned char *Next() {
    const unsigned char *p = m_p;
    if (QVX_SNK_LIKELY(m_end - p >= 17)) {
      if (p[0] == ' ' && kTables.plainStart[p[1]]) return m_p = p + 1;
#if QVX_SNK_SSE2
      // Else mostly a line end and the next line's indentation.
      if (kSimd && p[0] == '\n') {
        const unsigned char *line = p + 1;
        const int spaces = LowBit(~std::uint64_t{SpaceMask(line)});
        if (spaces < 16 && kTables.plainStart[line[spaces]]) {
          ++m_line;
          m_lineStart = line;
          return m_p = line + spaces;
        }
      }
#endif
    }
    return NextPastBlanks();
  }
  const unsigned char *NextPastBlanks();
  bool AtDelim(const unsigned char *at) const { return at == m_end || kTables.delim[*at]; }
  template <std::uint32_t (*runMask)(const unsigned char *)>
  const unsigned char *RunEnd(const unsigned char *p, const bool *in) const;
#if QVX_SNK_SSE2
  const unsigned char *NameEnd(const unsigned char *p) const { return RunEnd<NameMask>(p, kTables.nameChar); }
  const unsigned char *PlainStrEnd(const unsigned char *p) const { return RunEnd<PlainStrMask>(p, kTables.plainInStr); }
#else
  const unsigned char *NameEnd(const unsigned char *p) const { return RunEnd<nullptr>(p, kTables.nameChar); }
  const unsigned char *PlainStrEnd(const unsigned char *p) const { return RunEnd<nullptr>(p, kTables.plainInStr); }
#endif
  bool NeedField(const unsigned char *at) {
    if (QVX_SNK_LIKELY(m_builder.HasOpenField())) return true;
    return NoField(at);
  }
  bool ReadWord(const unsigned char *start);
  bool ReadReserved(const unsigned char *start, const unsigned char *end, qvx_CUtilSnkPos pos);
  bool ReadNumber(const unsigned char *start);
  bool ReadSimdNumber(const unsigned char *start);
  bool ReadShortNumber(const unsigned char *start);
  bool ReadAnyNumber(const unsigned char *start);
  bool ReadHex(const unsigned char *start, qvx_CUtilSnkPos pos);
  bool ReadFloat(const unsigned char *start, const unsigned char *end, qvx_CUtilSnkPos pos, std::uint64_t mantissa,
                 bool exact, int e10, bool neg);
  bool ReadString(const unsigned char *open);
  bool ReadOtherString(const unsigned char *open, qvx_CUtilSnkPos pos, const unsigned char *p);
  bool ReadEscapedString(const unsigned char *open, qvx_CUtilSnkPos pos, const unsigned char *p);
  // The length of the character at p in a string, one that is not plain ASCII, a quote, a
  // backslash or a line end: a tab, or a UTF-8 sequence. 0 after reporting a control character
  // or invalid UTF-8.
  int StrCharLen(const unsigned char *p);
  // A string's value, which ends at close (its closing quote).
  void EndString(const unsigned char *close, const char *text, int len, qvx_CUtilSnkPos pos) {
    m_builder.AddStr(text, len, pos);
    m_p = close + 1;
  }
  bool OpenChunk(const unsigned char *at);
  bool CloseChunk(const unsigned char *at);

  QVX_SNK_COLD bool NoField(const unsigned char *at);
  QVX_SNK_COLD bool UnterminatedString(qvx_CUtilSnkPos open) {
    return Fail("util/snk/util_snk_text.unterminated_string",
                "The string is not closed: expected '\"' before the end of the line.", open);
  }
  QVX_SNK_COLD bool ExpectedEq(const unsigned char *name, int len, qvx_CUtilSnkPos pos) {
    return Fail("util/snk/util_snk_text.expected_eq",
                "The name \"[1]\" is not followed by '=': expected name = values (a bare word is no value).", pos,
                Excerpt(name, name + len));
  }
  QVX_SNK_COLD bool Fail(const char *ident, const char *text, qvx_CUtilSnkPos pos,
                         const qvx_CUtilStr &info1 = qvx_CUtilStr(), const qvx_CUtilStr &info2 = qvx_CUtilStr());
  QVX_SNK_COLD bool Unexpected(const unsigned char *at);
  QVX_SNK_COLD bool BadNumber(const unsigned char *start, qvx_CUtilSnkPos pos);
  QVX_SNK_COLD bool OutOfRange(const unsigned char *start, const unsigned char *end, qvx_CUtilSnkPos pos);

  qvx_CUtilMsgHandler *m_handler;
  qvx_CUtilStr m_source;
  const unsigned char *m_p;            // past the last token read
  const unsigned char *const m_end;
  const unsigned char *m_lineStart;
  int m_line;
  // Where a number's SSE2 loads stay in the document: from m_simdFrom, m_simdSpan bytes on (no
  // start when the document is too short: the first start is m_end).
  const unsigned char *const m_simdFrom;
  const std::size_t m_simdSpan;
  qvx_CUtilSnkTreeBuilder m_builder;
  qvx_CUtilStrBuf m_buf;  // the text of a string with escapes
};

template <bool kSimd>
bool TextReader<kSimd>::ReadAll() {
  m_builder.OpenChunk(qvx_CUtilSnkPos{1, 1});
  for (;;) {
    const unsigned char *at = Next();
    if (at == m_end) {
      if (m_builder.GetDepth() == 0) return true;
      return Fail("util/snk/util_snk_text.unterminated_chunk",
                  "The chunk that opens at [1] is not closed: expected '}' before the end of the document.",
                  EndPos(), qvx_UtilSnkInfoOf(m_source, m_builder.GetChunkPos()));
    }
    bool ok;
    switch (kTables.cls[*at]) {
      case kName:
        ok = ReadWord(at);
        break;
      case kNumber:
        ok = NeedField(at) && ReadNumber(at);
        break;
      case kQuote:
        ok = NeedField(at) && ReadString(at);
        break;
      case kOpen:
        ok = NeedField(at) && OpenChunk(at);
        break;
      case kClose:
        ok = CloseChunk(at);
        break;
      default:
        ok = Unexpected(at);
        break;
    }
    if (!ok) return false;
  }
}

template <bool kSimd>
QVX_SNK_HOT_INLINE const unsigned char *TextReader<kSimd>::NextPastBlanks() {
  const unsigned char *p = m_p;
  for (;;) {
#if QVX_SNK_SSE2
    if (kSimd && m_end - p >= 16) {
      std::uint32_t lineEnds;
      const std::uint32_t blanks = BlankMask(p, &lineEnds);
      const int cnt = LowBit(~std::uint64_t{blanks});  // at most 16: the mask has 16 bits
      const std::uint32_t passed = lineEnds & ((1u << cnt) - 1);
      // Whether a line ends here changes from token to token: no branch on it, but for the
      // rare blank lines.
      if (passed & (passed - 1)) m_line += BitCnt(passed) - 1;
      m_line += passed != 0;
      const std::ptrdiff_t ended = -static_cast<std::ptrdiff_t>(passed != 0);  // all ones when one did
      m_lineStart += (p + HighBit(passed | 1) + 1 - m_lineStart) & ended;
      p += cnt;
      if (cnt == 16) continue;
    } else
#endif
    {
      while (p < m_end) {
        const unsigned char c = *p;
        if (c == ' ' || c == '\t' || c == '\r') {
          ++p;
        } else if (c == '\n') {
          ++p;
          ++m_line;
          m_lineStart = p;
          // Indentation comes in runs of blanks: eight at a time.
          while (m_end - p >= 8 && Load8(p) == 0x2020202020202020ull) p += 8;
        } else {
          break;
        }
      }
      if (p == m_end) break;
    }
    if (*p != '#') break;
    // The line end, if any, is counted as blank next time round.
    const void *eol = std::memchr(p, '\n', static_cast<std::size_t>(m_end - p));
    p = eol ? static_cast<const unsigned char *>(eol) : m_end;
  }
  m_p = p;
  return p;
}

// The end of the run at p of the bytes that in marks, sixteen at a time on the SSE2 path with
// runMask, whose bits mark the same bytes.
template <bool kSimd>
template <std::uint32_t (*runMask)(const unsigned char *)>
QVX_SNK_HOT_INLINE const unsigned char *TextReader<kSimd>::RunEnd(const unsigned char *p, const bool *in) const {
#if QVX_SNK_SSE2
  if (kSimd) {
    while (m_end - p >= 16) {
      const int cnt = LowBit(~std::uint64_t{runMask(p)});  // at most 16: the mask has 16 bits
      p += cnt;
      if (cnt < 16) return p;
    }
  }
#endif
  while (p < m_end && in[*p]) ++p;
  return p;
}

template <bool kSimd>
bool TextReader<kSimd>::NoField(const unsigned char *at) {
  return Fail("util/snk/util_snk_text.expected_name",
              "A value cannot stand here: expected a field name (name = values).", PosOf(at));
}

template <bool kSimd>
QVX_SNK_HOT_INLINE bool TextReader<kSimd>::ReadWord(const unsigned char *start) {
  const qvx_CUtilSnkPos pos = PosOf(start);
  const unsigned char *end = NameEnd(start);
  const char *text = reinterpret_cast<const char *>(start);
  const int len = static_cast<int>(end - start);
  std::uint64_t words[2];
  const bool hasWords = len <= 16 && m_end - start >= 16;
  if (hasWords) NameWords(start, len, words);
  if (hasWords ? IsReservedWord(words[0]) : qvx_UtilSnkIsReserved(text, len)) return ReadReserved(start, end, pos);
  // Mostly "name = ": the '=' after one blank, or none; else past blanks and comments.
  if (m_end - end >= 2 && end[0] == ' ' && end[1] == '=') {
    m_p = end + 2;
  } else if (end < m_end && *end == '=') {
    m_p = end + 1;
  } else {
    m_p = end;
    const unsigned char *eq = Next();
    if (eq == m_end || *eq != '=') return ExpectedEq(start, len, pos);
    m_p = eq + 1;
  }
  qvx_CUtilSnkPos firstPos;
  if (!m_builder.OpenField(m_builder.InternName(text, len, hasWords ? words : nullptr), pos, &firstPos))
    return Fail("util/snk/util_snk_text.duplicate_name",
                "The field \"[1]\" is in this chunk already (at [2]): names are unique within a chunk.", pos,
                Excerpt(start, start + len), qvx_UtilSnkInfoOf(m_source, firstPos));
  return true;
}

template <bool kSimd>
bool TextReader<kSimd>::ReadReserved(const unsigned char *start, const unsigned char *end, qvx_CUtilSnkPos pos) {
  if (!NeedField(start)) return false;
  if (!AtDelim(end)) return Unexpected(end);
  switch (start[0]) {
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
  m_p = end;
  return true;
}

template <bool kSimd>
QVX_SNK_HOT_INLINE bool TextReader<kSimd>::ReadNumber(const unsigned char *start) {
#if QVX_SNK_SSE2
  if (kSimd) {
    // Its loads reach up to 16 bytes before the number's first byte, and kShortNumberRoom after.
    if (static_cast<std::size_t>(start - m_simdFrom) <= m_simdSpan && ReadSimdNumber(start)) return true;
    return ReadAnyNumber(start);
  }
#endif
  if (m_end - start >= kShortNumberRoom && ReadShortNumber(start)) return true;
  return ReadAnyNumber(start);
}

#if QVX_SNK_SSE2
// The common forms as in ReadShortNumber, from digit masks of 32 bytes, the digits converted
// sixteen at a time from loads that end where the int and the fraction do.
template <bool kSimd>
QVX_SNK_HOT_INLINE bool TextReader<kSimd>::ReadSimdNumber(const unsigned char *start) {
  const bool neg = *start == '-';
  const unsigned char *p = start + (neg ? 1 : 0);
  const std::uint64_t digits = DigitMask(p) | std::uint64_t{DigitMask(p + 16)} << 16;
  const int intLen = LowBit(~digits);
  if (intLen > 16) return false;
  const unsigned char *q = p + intLen;
  if (*q != '.') {
    if (intLen == 0 || !kTables.delim[*q] || intLen > 10 || (intLen > 1 && *p == '0')) return false;
    const std::uint64_t magnitude = LastDigitsValue(q - 16, intLen);
    if (magnitude > (neg ? 2147483648ull : 2147483647ull)) return false;
    const std::int64_t value = neg ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    m_builder.AddInt(static_cast<std::int32_t>(value), PosOf(start));
    m_p = q;
    return true;
  }
  const int fracLen = LowBit(~(digits >> (intLen + 1)));
  const unsigned char *end = q + 1 + fracLen;
  if (intLen + fracLen > 19 || intLen + fracLen == 0 || !kTables.delim[*end]) return false;
  // An int of 0 adds no digit (most fractions of less than one are written so).
  const int lead = intLen - (intLen == 1 && *p == '0');
  std::uint64_t mantissa;
  // The sixteen bytes before the end hold the int's digits too (and its point) when they fit.
  if (lead + fracLen + (lead > 0) <= 16) {
    mantissa = JoinedDigitsValue(end - 16, lead, fracLen);
  } else {
    // At most 19 digits in all, so the sum stays below 10^19.
    mantissa = LastDigitsValue(end - 16, fracLen < 16 ? fracLen : 16);
    if (fracLen > 16) mantissa += LastDigitsValue(end - 32, fracLen - 16) * kPow10[16];
    if (lead) mantissa += LastDigitsValue(q - 16, lead) * kPow10[fracLen < 16 ? fracLen : 16] *
                          (fracLen > 16 ? kPow10[fracLen - 16] : 1);
  }
  double value;
  if (!qvx_UtilSnkDecimalToDouble(mantissa, -fracLen, neg, &value)) return false;
  m_builder.AddFloat(value, PosOf(start));
  m_p = end;
  return true;
}
#endif

// The common forms in one go, eight digits at a time: an int of up to 15 digits (so that the
// range check sees every digit), or a decimal with a point, 19 digits at most in all and no
// exponent. Answers false, having added nothing, for every other form and every fault: hex,
// exponents, inf, longer numbers, malformed ones, which ReadAnyNumber reads or reports.
template <bool kSimd>
QVX_SNK_HOT_INLINE bool TextReader<kSimd>::ReadShortNumber(const unsigned char *start) {
  const bool neg = *start == '-';
  const unsigned char *p = start + (neg ? 1 : 0);
  std::uint64_t mantissa = 0;
  const int intLen = ReadDigitWords<2>(p, &mantissa);
  if (intLen == 16) return false;
  p += intLen;
  if (*p != '.') {
    if (intLen == 0 || !kTables.delim[*p]) return false;
    if (intLen > 10 || (intLen > 1 && p[-intLen] == '0')) return false;
    if (mantissa > (neg ? 2147483648ull : 2147483647ull)) return false;
    const std::int64_t value = neg ? -static_cast<std::int64_t>(mantissa) : static_cast<std::int64_t>(mantissa);
    m_builder.AddInt(static_cast<std::int32_t>(value), PosOf(start));
    m_p = p;
    return true;
  }
  ++p;
  const int fracLen = ReadDigitWords<3>(p, &mantissa);
  if (fracLen == 24 || intLen + fracLen > 19 || intLen + fracLen == 0) return false;
  p += fracLen;
  if (!kTables.delim[*p]) return false;
  double value;
  if (!qvx_UtilSnkDecimalToDouble(mantissa, -fracLen, neg, &value)) return false;
  m_builder.AddFloat(value, PosOf(start));
  m_p = p;
  return true;
}

template <bool kSimd>
bool TextReader<kSimd>::ReadAnyNumber(const unsigned char *start) {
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
    // Digits past the 19th significant one leave the conversion to from_chars.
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

template <bool kSimd>
bool TextReader<kSimd>::ReadFloat(const unsigned char *start, const unsigned char *end, qvx_CUtilSnkPos pos,
                                  std::uint64_t mantissa, bool exact, int e10, bool neg) {
  double value;
  if (!exact || !qvx_UtilSnkDecimalToDouble(mantissa, e10, neg, &value)) {
    const std::from_chars_result result = std::from_chars(reinterpret_cast<const char *>(start),
                                                          reinterpret_cast<const char *>(end), value);
    if (result.ec == std::errc::result_out_of_range) return OutOfRange(start, end, pos);
    if (result.ec != std::errc() || result.ptr != reinterpret_cast<const char *>(end)) return BadNumber(start, pos);
  }
  m_builder.AddFloat(value, pos);
  return true;
}

template <bool kSimd>
bool TextReader<kSimd>::ReadHex(const unsigned char *start, qvx_CUtilSnkPos pos) {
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

template <bool kSimd>
QVX_SNK_HOT_INLINE bool TextReader<kSimd>::ReadString(const unsigned char *open) {
  const qvx_CUtilSnkPos pos = PosOf(open);
  const unsigned char *p = PlainStrEnd(open + 1);
  if (QVX_SNK_LIKELY(p < m_end && *p == '"')) {
    EndString(p, reinterpret_cast<const char *>(open + 1), static_cast<int>(p - open - 1), pos);
    return true;
  }
  return ReadOtherString(open, pos, p);
}

// The rest of a string whose plain run ends at p with something other than its closing quote.
template <bool kSimd>
bool TextReader<kSimd>::ReadOtherString(const unsigned char *open, qvx_CUtilSnkPos pos, const unsigned char *p) {
  for (;;) {
    if (p == m_end || *p == '\n' || *p == '\r') return UnterminatedString(pos);
    const unsigned char c = *p;
    if (c == '"') {
      EndString(p, reinterpret_cast<const char *>(open + 1), static_cast<int>(p - open - 1), pos);
      return true;
    }
    if (c == '\\') return ReadEscapedString(open, pos, p);
    const int len = StrCharLen(p);
    if (len == 0) return false;
    p = PlainStrEnd(p + len);
  }
}

template <bool kSimd>
int TextReader<kSimd>::StrCharLen(const unsigned char *p) {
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

template <bool kSimd>
bool TextReader<kSimd>::ReadEscapedString(const unsigned char *open, qvx_CUtilSnkPos pos, const unsigned char *p) {
  m_buf.Clear();
  m_buf.Append(reinterpret_cast<const char *>(open + 1), static_cast<int>(p - open - 1));
  for (;;) {
    const unsigned char *run = p;
    p = PlainStrEnd(p);
    m_buf.Append(reinterpret_cast<const char *>(run), static_cast<int>(p - run));
    if (p == m_end || *p == '\n' || *p == '\r') return UnterminatedString(pos);
    const unsigned char c = *p;
    if (c == '"') break;
    if (c == '\\') {
      const unsigned char *escape = p;
      if (m_end - p < 2 || p[1] == '\n' || p[1] == '\r') return UnterminatedString(pos);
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
  EndString(p, m_buf.GetData(), m_buf.GetLen(), pos);
  return true;
}

template <bool kSimd>
bool TextReader<kSimd>::OpenChunk(const unsigned char *at) {
  const qvx_CUtilSnkPos pos = PosOf(at);
  if (m_builder.GetDepth() >= qvx_UtilSnkMaxDepth) {
    qvx_CUtilStrBuf limit;
    limit.AppendInt(qvx_UtilSnkMaxDepth);
    return Fail("util/snk/util_snk_text.too_deep", "Chunks nest deeper than [1] levels here.", pos, limit.ToStr());
  }
  m_builder.OpenChunk(pos);
  m_p = at + 1;
  return true;
}

template <bool kSimd>
bool TextReader<kSimd>::CloseChunk(const unsigned char *at) {
  if (m_builder.GetDepth() == 0) return Unexpected(at);
  m_builder.CloseChunk();
  m_p = at + 1;
  return true;
}

template <bool kSimd>
bool TextReader<kSimd>::Fail(const char *ident, const char *text, qvx_CUtilSnkPos pos, const qvx_CUtilStr &info1,
                             const qvx_CUtilStr &info2) {
  qvx_CUtilMsg msg(ident, text);
  msg.AddInfo(qvx_UtilSnkInfoOf(m_source, pos));
  if (!info1.IsEmpty() || !info2.IsEmpty()) msg.AddInfo(info1);
  if (!info2.IsEmpty()) msg.AddInfo(info2);
  qvx_CUtilMsgHandler::ReportTo(m_handler, qvx_UtilMsgSevError, msg);
  return false;
}

template <bool kSimd>
bool TextReader<kSimd>::Unexpected(const unsigned char *at) {
  const bool inChunk = m_builder.GetDepth() > 0;
  const char *expected;
  if (m_builder.HasOpenField())
    expected = inChunk ? "a value, a field name or '}'" : "a value, a field name or the end of the document";
  else
    expected = inChunk ? "a field name or '}'" : "a field name";
  return Fail("util/snk/util_snk_text.unexpected", "Unexpected [1]: expected [2].", PosOf(at), CharName(*at),
              qvx_CUtilStr(expected));
}

template <bool kSimd>
bool TextReader<kSimd>::BadNumber(const unsigned char *start, qvx_CUtilSnkPos pos) {
  const unsigned char *end = start + 1;
  while (end < m_end && !kTables.delim[*end]) ++end;
  return Fail("util/snk/util_snk_text.bad_number",
              "Malformed number \"[1]\": expected an int (12, -3, 0x1F) or a float (0.5, -2.0, 1e-3, inf, nan), "
              "ending at white space, a brace, a quote or a comment.",
              pos, Excerpt(start, end));
}

template <bool kSimd>
bool TextReader<kSimd>::OutOfRange(const unsigned char *start, const unsigned char *end, qvx_CUtilSnkPos pos) {
  return Fail("util/snk/util_snk_text.number_range",
              "The number [1] is out of range: expected an int from -2147483648 to 2147483647 (or 0x and at most 8 "
              "hex digits), or a float within the range of a double.",
              pos, Excerpt(start, end));
}

template <bool kSimd>
qvx_CUtilPtr<qvx_CUtilSnkChunk> ReadWith(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &source, const char *data,
                                         int size, bool keepPartial) {
  if (size < 0) size = 0;
  const unsigned char *begin = reinterpret_cast<const unsigned char *>(data);
  const unsigned char *end = begin + size;
  // A byte order mark is no part of the first line: columns count from after it.
  const bool mark = size >= 3 && begin[0] == 0xEF && begin[1] == 0xBB && begin[2] == 0xBF;
  TextReader<kSimd> reader(handler, source, begin, begin + (mark ? 3 : 0), end);
  if (!reader.ReadAll() && !keepPartial) return nullptr;
  return reader.Finish();
}

}  // namespace

qvx_CUtilPtr<qvx_CUtilSnkChunk> qvx_CUtilSnkTextReader::Read(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &source,
                                                             const char *data, int size, bool keepPartial) {
#if QVX_SNK_SSE2
  if (g_useSimd.load(std::memory_order_relaxed)) return ReadWith<true>(handler, source, data, size, keepPartial);
#endif
  return ReadWith<false>(handler, source, data, size, keepPartial);
}

bool qvx_CUtilSnkTextReader::SetSimd(bool on) {
  g_useSimd.store(on, std::memory_order_relaxed);
  return on && QVX_SNK_SSE2;
}
