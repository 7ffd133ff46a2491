#include "quorvex_util/util_wildcard.h"

#include <cstdint>
#include <cstring>

#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_str_buf.h"

// The pattern is split at its stars into pieces without stars. Each piece matches a fixed
// number of characters, so where it starts decides where it ends, and a piece found further
// left never ends further right. The first piece is therefore anchored at the start of the
// text, the last at its end, and each one between is taken at its leftmost place after the
// one before: if any placement matches, that one does. Nothing backtracks: at worst each
// piece is tried once at every place of the text, so for a given pattern the time is linear
// in the text.
//
// Text and pattern are read as UTF-8 characters: a valid sequence is one character, any
// other byte is a character of its own. Stars consume whole characters.

// The matcher's inner step is inlined into each of its callers: the call alone costs a
// quarter of a typical match.
#if defined(__GNUC__)
#  define QVX_WILDCARD_INLINE inline __attribute__((always_inline))
#else
#  define QVX_WILDCARD_INLINE inline
#endif

namespace {

typedef unsigned char Byte;

// The value of a byte that does not start a valid UTF-8 sequence: above every code point, so
// that it equals only the same byte.
constexpr std::uint32_t kInvalidBase = 0x110000;

struct Char {
  std::uint32_t value;
  int len;
};

// The character at p, which is before end.
inline Char DecodeAt(const Byte *p, const Byte *end) {
  const std::uint32_t lead = p[0];
  if (lead < 0x80) return Char{lead, 1};
  const Char invalid{kInvalidBase + lead, 1};
  int len;
  std::uint32_t value;
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    value = lead & 0x07;
  } else {
    return invalid;
  }
  if (end - p < len) return invalid;
  for (int i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return invalid;
    value = (value << 6) | (p[i] & 0x3F);
  }
  // Overlong forms, surrogates and values past the last code point are not characters.
  if (len == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) return invalid;
  if (len == 4 && (value < 0x10000 || value > 0x10FFFF)) return invalid;
  return Char{value, len};
}

inline int CharLenAt(const Byte *p, const Byte *end) { return p[0] < 0x80 ? 1 : DecodeAt(p, end).len; }

// The one spelling that each ASCII byte compares by: letters in lower case, '\\' as '/'.
struct FoldTable {
  Byte map[256];
  constexpr FoldTable() : map() {
    for (int i = 0; i < 256; ++i) map[i] = static_cast<Byte>(i);
    for (int i = 'A'; i <= 'Z'; ++i) map[i] = static_cast<Byte>(i + 'a' - 'A');
    map[static_cast<Byte>('\\')] = '/';
  }
};
constexpr FoldTable kFold;

// The other spelling that compares equal to value: the other case of a letter, the other
// separator; value itself when there is none.
inline std::uint32_t OtherSpelling(std::uint32_t value) {
  if ((value | 0x20) >= 'a' && (value | 0x20) <= 'z') return value ^ 0x20;
  if (value == '/') return '\\';
  if (value == '\\') return '/';
  return value;
}

// Reads the set whose first member is at p (just after its '['), up to end. Answers the
// position just after its closing ']', or null when it is not closed; *member then tells
// whether the text character value is one of the set, in either spelling ('!' applied).
const Byte *ScanSet(const Byte *p, const Byte *end, std::uint32_t value, bool *member) {
  bool negate = false;
  if (p < end && *p == '!') {
    negate = true;
    ++p;
  }
  const std::uint32_t other = OtherSpelling(value);
  bool in = false;
  for (bool first = true; p < end; first = false) {
    if (*p == ']' && !first) {
      *member = in != negate;
      return p + 1;
    }
    const Char low = DecodeAt(p, end);
    p += low.len;
    std::uint32_t high = low.value;
    // A '-' between two members makes a range; before the closing ']' it is a member.
    if (end - p >= 2 && *p == '-' && p[1] != ']') {
      const Char last = DecodeAt(p + 1, end);
      p += 1 + last.len;
      high = last.value;
    }
    if ((value >= low.value && value <= high) || (other >= low.value && other <= high)) in = true;
  }
  return nullptr;
}

// Matches the piece of the pattern that starts at p (it ends at the next star or at pe) at
// text position t, not past te. Answers where it ends in the text, or null; *pieceEnd is
// where it ends in the pattern.
QVX_WILDCARD_INLINE const Byte *MatchPieceAt(const Byte *p, const Byte *pe, const Byte *t, const Byte *te, const Byte **pieceEnd) {
  while (p < pe && *p != '*') {
    if (t == te) return nullptr;
    const Byte pc = *p;
    if (pc == '?') {
      t += CharLenAt(t, te);
      ++p;
    } else if (pc == '[') {
      const Char ch = DecodeAt(t, te);
      bool member = false;
      p = ScanSet(p + 1, pe, ch.value, &member);
      if (!member) return nullptr;
      t += ch.len;
    } else if (pc < 0x80) {
      // An ASCII byte in the text is always a whole character.
      if (kFold.map[pc] != kFold.map[*t]) return nullptr;
      ++p;
      ++t;
    } else {
      const Char want = DecodeAt(p, pe);
      const Char ch = DecodeAt(t, te);
      if (want.value != ch.value) return nullptr;
      p += want.len;
      t += ch.len;
    }
  }
  *pieceEnd = p;
  return t;
}

// What TailStart needs to know of the last piece: how many characters it takes, and
// whether it is all plain ASCII (no '?', no set), which takes exactly that many ASCII bytes.
struct TailShape {
  int charCnt = 0;
  bool isAsciiLiteral = true;

  // Counts one more element of the piece, the one that starts with byte b.
  void Add(Byte b) {
    ++charCnt;
    if (b == '?' || b == '[' || b >= 0x80) isAsciiLiteral = false;
  }
};

// Where the last piece must start so as to end at te, not before from; null when it cannot.
const Byte *TailStart(const TailShape &shape, const Byte *from, const Byte *te) {
  if (te - from < shape.charCnt) return nullptr;
  // When the last bytes are ASCII they are the last characters: the start is that many bytes
  // before the end.
  const Byte *t = te - shape.charCnt;
  if (shape.isAsciiLiteral) return t;
  const Byte *q = te;
  while (q > t && q[-1] < 0x80) --q;
  if (q == t) return t;
  // Text that is not ASCII is counted forwards, since only reading from a character start
  // tells how its bytes group.
  int textCnt = 0;
  for (t = from; t < te; t += CharLenAt(t, te)) ++textCnt;
  if (textCnt < shape.charCnt) return nullptr;
  t = from;
  for (int skip = textCnt - shape.charCnt; skip > 0; --skip) t += CharLenAt(t, te);
  return t;
}

// Finds the leftmost place at or after t where the piece that starts at p matches, ending by
// te. Answers where it ends in the text, or null; *pieceEnd is where it ends in the pattern.
const Byte *FindPiece(const Byte *p, const Byte *pe, const Byte *t, const Byte *te, const Byte **pieceEnd) {
  const Byte first = *p;
  if (first < 0x80 && first != '?' && first != '[') {
    // Jump from one occurrence of the first byte to the next; each is a character start.
    const Byte want = kFold.map[first];
    for (; t < te; ++t) {
      if (kFold.map[*t] != want) continue;
      if (const Byte *end = MatchPieceAt(p, pe, t, te, pieceEnd)) return end;
    }
    return nullptr;
  }
  for (; t < te; t += CharLenAt(t, te))
    if (const Byte *end = MatchPieceAt(p, pe, t, te, pieceEnd)) return end;
  return nullptr;
}

// The pattern as shown in a report: whole when it is short, else its start.
qvx_CUtilStr ShownPattern(const qvx_CUtilStr &pattern) {
  constexpr int kShownLen = 64;
  if (pattern.GetLen() <= kShownLen) return pattern;
  const Byte *text = reinterpret_cast<const Byte *>(pattern.GetStr());
  int len = kShownLen;
  while (len > 0 && (text[len] & 0xC0) == 0x80) --len;
  qvx_CUtilStrBuf shown;
  shown.Append(pattern.GetStr(), len);
  shown.Append("...");
  return shown.ToStr();
}

void ReportBadPattern(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, const qvx_CUtilStr &pattern,
                      const qvx_CUtilStr &reason) {
  qvx_CUtilMsg msg("util/wildcard/util_wildcard.bad_pattern", "The wildcard pattern \"[1]\" is malformed: [2].");
  msg.AddInfo(info);
  msg.AddInfo(ShownPattern(pattern));
  msg.AddInfo(reason);
  qvx_CUtilMsgHandler::ReportTo(handler, qvx_UtilMsgSevError, msg);
}

// The whole match, apart from IsMatching's quick refusal, so that the refusal pays for none of
// the matcher's set-up.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
bool MatchWhole(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, const qvx_CUtilStr &pattern,
                const qvx_CUtilStr &text) {
  if (pattern.GetLen() > qvx_UtilWildcardMaxPatternLen) {
    qvx_CUtilStrBuf reason;
    reason.Append("it is longer than ");
    reason.AppendInt(qvx_UtilWildcardMaxPatternLen);
    reason.Append(" bytes");
    ReportBadPattern(handler, info, pattern, reason.ToStr());
    return false;
  }
  const Byte *const ps = reinterpret_cast<const Byte *>(pattern.GetStr());
  const Byte *const pe = ps + pattern.GetLen();
  // Only a set can be malformed: a pattern with one is checked whole, finding its last star
  // and the shape of the piece after it on the way (a star inside a set is a member).
  const Byte *lastStar = nullptr;
  TailShape tail;
  const bool hasSets = std::memchr(ps, '[', static_cast<std::size_t>(pe - ps)) != nullptr;
  if (hasSets) {
    for (const Byte *p = ps; p < pe;) {
      if (*p == '*') {
        lastStar = p++;
        tail = TailShape();
        continue;
      }
      tail.Add(*p);
      if (*p == '[') {
        bool member;
        const Byte *after = ScanSet(p + 1, pe, 0, &member);
        if (!after) {
          qvx_CUtilStrBuf reason;
          reason.Append("the set opened at byte ");
          reason.AppendInt(p - ps + 1);
          reason.Append(" is not closed");
          ReportBadPattern(handler, info, pattern, reason.ToStr());
          return false;
        }
        p = after;
      } else {
        p += CharLenAt(p, pe);
      }
    }
  }

  const Byte *t = reinterpret_cast<const Byte *>(text.GetStr());
  const Byte *const te = t + text.GetLen();
  // The first piece, at the start.
  const Byte *p = ps;
  t = MatchPieceAt(p, pe, t, te, &p);
  if (!t) return false;
  if (p == pe) return t == te;
  // The last piece, at the end.
  if (!hasSets) {
    for (lastStar = pe - 1; *lastStar != '*';) --lastStar;
    for (const Byte *q = lastStar + 1; q < pe; q += CharLenAt(q, pe)) tail.Add(*q);
  }
  const Byte *tailStart = TailStart(tail, t, te);
  const Byte *tailEnd;
  if (!tailStart || MatchPieceAt(lastStar + 1, pe, tailStart, te, &tailEnd) != te) return false;
  // The pieces between, each leftmost, before the last one; p is at a star.
  while (p < lastStar) {
    ++p;
    if (*p == '*') continue;
    t = FindPiece(p, pe, t, tailStart, &p);
    if (!t) return false;
  }
  return true;
}

}  // namespace

bool qvx_CUtilWildcard::IsMatching(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info,
                                   const qvx_CUtilStr &pattern, const qvx_CUtilStr &text) {
  // A pattern without sets that ends with a plain ASCII character takes only texts that end with
  // it: most texts are refused here (a kind's "*.png" against every other file of a tree), in a
  // few steps. A pattern with a set may be malformed, which the whole match reports.
  const int len = pattern.GetLen();
  if (len > 0 && len <= qvx_UtilWildcardMaxPatternLen) {
    const Byte *const ps = reinterpret_cast<const Byte *>(pattern.GetStr());
    const Byte last = ps[len - 1];
    if (last < 0x80 && last != '*' && last != '?' && !std::memchr(ps, '[', static_cast<std::size_t>(len))) {
      const int textLen = text.GetLen();
      if (textLen == 0 ||
          kFold.map[static_cast<Byte>(text.GetStr()[textLen - 1])] != kFold.map[last])
        return false;
    }
  }
  return MatchWhole(handler, info, pattern, text);
}
