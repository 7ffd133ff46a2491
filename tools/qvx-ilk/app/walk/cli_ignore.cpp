/*
 * Turns the text of an ignore file into patterns and finds the last one that matches an entry.
 * AddLines cuts the text into lines; AddPattern parses each into flags, a form and facts that a
 * matching text must meet (edge bytes, head, tail, inner run). Decide takes the list of patterns
 * for the name's last byte, walks it backwards and tries these facts before the recursive DoMatch.
 * The facts may let through a text that does not match, but must never refuse one that does.
 * Patterns are only appended, since their order settles which one wins.
 */
#include "cli_ignore.h"

#include <cstring>
#include <string_view>

namespace {

enum MatchResult { kMatch, kNoMatch, kAbortAll, kAbortToStarStar };

// What a set is: a set, or a broken one (no ']' ends it, or it names an unknown class,
// "[[:word:]]"), which makes its pattern match nothing, as in git.
enum SetForm { kSet, kBrokenSet };

// Whether ch is in the POSIX class name[0, len), or -1 when there is no such class. ASCII only,
// and "space" is git's: blank, tab, line feed, carriage return.
int InClass(const char *name, std::size_t len, unsigned char c) {
  const std::string_view n(name, len);
  const bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z', digit = c >= '0' && c <= '9';
  const bool graph = c > 32 && c < 127;
  if (n == "alnum") return upper || lower || digit;
  if (n == "alpha") return upper || lower;
  if (n == "blank") return c == ' ' || c == '\t';
  if (n == "cntrl") return c < 32 || c == 127;
  if (n == "digit") return digit;
  if (n == "graph") return graph;
  if (n == "lower") return lower;
  if (n == "print") return graph || c == ' ';
  if (n == "punct") return graph && !upper && !lower && !digit;
  if (n == "space") return c == ' ' || c == '\t' || c == '\n' || c == '\r';
  if (n == "upper") return upper;
  if (n == "xdigit") return digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  return -1;
}

// One set at p (just after '['), against ch; *end gets the position after ']'. Within it,
// "[:name:]" is a POSIX class; a "[:" without its ":]" is a '[' and what follows.
bool ClassMatches(const char *p, const char *pe, unsigned char ch, const char **end, SetForm *form) {
  bool negated = false;
  if (p < pe && (*p == '!' || *p == '^')) {
    negated = true;
    ++p;
  }
  bool matched = false;
  bool first = true;
  for (; p < pe; first = false) {
    // A ']' that comes first is a member, so "[]a]" holds ']' and 'a'.
    if (*p == ']' && !first) {
      *end = p + 1;
      *form = kSet;
      return matched != negated;
    }
    if (*p == '[' && p + 1 < pe && p[1] == ':') {
      const char *close = static_cast<const char *>(std::memchr(p + 2, ']', static_cast<std::size_t>(pe - p - 2)));
      if (!close) {
        *form = kBrokenSet;
        return false;
      }
      // The ':' before the ']' must be a second one: in "[:]" it is the opening one. Without it
      // the '[' is read below as a plain member.
      if (close - 1 >= p + 2 && close[-1] == ':') {
        const int in = InClass(p + 2, static_cast<std::size_t>(close - 1 - (p + 2)), ch);
        if (in < 0) {
          *form = kBrokenSet;
          return false;
        }
        // A hit does not end the scan, since the caller needs the position after the closing ']'
        // as well.
        if (in) matched = true;
        p = close + 1;
        continue;
      }
    }
    unsigned char lo = static_cast<unsigned char>(*p);
    if (*p == '\\' && p + 1 < pe) lo = static_cast<unsigned char>(*++p);
    ++p;
    unsigned char hi = lo;
    // A '-' right before the ']' is a member, so "[a-]" holds 'a' and '-'. A range with its ends
    // reversed, such as "[z-a]", holds nothing.
    if (p + 1 < pe && *p == '-' && p[1] != ']') {
      ++p;
      hi = static_cast<unsigned char>(*p);
      if (*p == '\\' && p + 1 < pe) hi = static_cast<unsigned char>(*++p);
      ++p;
    }
    if (ch >= lo && ch <= hi) matched = true;
  }
  *form = kBrokenSet;
  return false;
}

// Walks pattern and text in step and recurses only at stars, with the rest of the pattern. pStart
// stays the start of the whole pattern in the recursion, so that the character before a run of
// stars can be looked at.
MatchResult DoMatch(const char *p, const char *pe, const char *t, const char *te, const char *pStart) {
  for (; p < pe; ++p, ++t) {
    const char c = *p;
    // Below this, *t may be read in every case but '*', which can stand for nothing and so accepts
    // a text that has ended.
    if (t >= te && c != '*') return kAbortAll;
    switch (c) {
      case '\\':
        if (p + 1 == pe) return kNoMatch;  // a trailing backslash matches nothing
        ++p;
        if (*t != *p) return kNoMatch;
        break;
      case '?':
        if (*t == '/') return kNoMatch;
        break;
      case '[': {
        if (*t == '/') return kNoMatch;
        const char *end = nullptr;
        SetForm form = kBrokenSet;
        const bool matched = ClassMatches(p + 1, pe, static_cast<unsigned char>(*t), &end, &form);
        if (form == kBrokenSet) return kAbortAll;
        if (!matched) return kNoMatch;
        // The loop's own ++p then steps over the ']'.
        p = end - 1;
        break;
      }
      case '*': {
        const char *stars = p;
        while (p + 1 < pe && p[1] == '*') ++p;
        // Stars that share their step with other characters, as in "a**b", act as a single '*'.
        const bool doubled = p > stars && (stars == pStart || stars[-1] == '/') && (p + 1 == pe || p[1] == '/');
        if (doubled) {
          if (p + 1 == pe) return kMatch;  // "x/**": everything below
          // "**/": zero or more whole folders.
          const char *rest = p + 2;
          for (const char *s = t;; ++s) {
            const MatchResult r = DoMatch(rest, pe, s, te, pStart);
            if (r == kMatch || r == kAbortAll) return r;
            s = static_cast<const char *>(std::memchr(s, '/', static_cast<std::size_t>(te - s)));
            if (!s) return kAbortAll;
          }
        }
        // A last '*' takes all that is left unless a '/' is in it, so no characters need to be
        // tried one by one.
        if (p + 1 == pe) return std::memchr(t, '/', static_cast<std::size_t>(te - t)) ? kAbortToStarStar : kMatch;
        for (const char *s = t;; ++s) {
          const MatchResult r = DoMatch(p + 1, pe, s, te, pStart);
          // Only a plain mismatch is worth a longer star. Passing the aborts up keeps several
          // stars from multiplying their retries.
          if (r != kNoMatch) return r;
          if (s == te) return kAbortAll;
          if (*s == '/') return kAbortToStarStar;
        }
      }
      default:
        if (*t != c) return kNoMatch;
        break;
    }
  }
  return t == te ? kMatch : kNoMatch;
}

bool GlobMatch(const std::string &glob, const char *text, std::size_t len) {
  const char *p = glob.data();
  return DoMatch(p, p + glob.size(), text, text + len, p) == kMatch;
}

// The bytes that the first or the last element of glob matches: a character, a set, or
// anything.
std::bitset<256> EdgeBytes(const std::string &glob, bool first) {
  std::bitset<256> bytes;
  bytes.set();
  const char *p = glob.data();
  const char *pe = p + glob.size();
  // One round gives the first element. For the last one every element is visited and overwrites
  // bytes, so a broken set anywhere in the glob leaves the result empty and the pattern is listed
  // under no byte.
  for (bool done = false; p < pe && !done; done = first) {
    if (*p == '*' || *p == '?') {
      // A star may match nothing and leave its neighbour at the edge, so no byte can be ruled out.
      bytes.set();
      ++p;
    } else if (*p == '[') {
      const char *end = nullptr;
      SetForm form = kBrokenSet;
      std::bitset<256> set;
      // end and form depend on the glob alone, not on c, so those of the last call hold for all
      // 256.
      for (int c = 0; c < 256; ++c)
        if (ClassMatches(p + 1, pe, static_cast<unsigned char>(c), &end, &form)) set.set(static_cast<std::size_t>(c));
      if (form == kBrokenSet) {
        bytes.reset();  // the pattern matches nothing
        break;
      }
      bytes = set;
      p = end;
    } else {
      if (*p == '\\' && p + 1 < pe) ++p;
      bytes.reset();
      bytes.set(static_cast<unsigned char>(*p));
      ++p;
    }
  }
  return bytes;
}

bool HasSpecial(const std::string &text, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i)
    if (text[i] == '*' || text[i] == '?' || text[i] == '[' || text[i] == '\\') return true;
  return false;
}

}  // namespace

bool qvx_CliIgnoreGlobMatch(const std::string &glob, const std::string &text) {
  return GlobMatch(glob, text.data(), text.size());
}

void qvx_CCliIgnoreRules::AddLines(const std::string &text) {
  // A byte-order mark that an editor put at the start is no part of the first pattern.
  std::size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    AddPattern(text.substr(start, stop - start));
    start = end + 1;
  }
}

void qvx_CCliIgnoreRules::AddPattern(const std::string &line) {
  std::string text = line;
  // Trailing blanks go, unless the last one is escaped.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    std::size_t slashes = 0;
    // An odd number of backslashes escapes the blank; in an even number they escape each other,
    // and the blank goes.
    for (std::size_t i = text.size() - 1; i > 0 && text[i - 1] == '\\'; --i) ++slashes;
    if (slashes % 2 == 1) break;
    text.pop_back();
  }
  if (text.empty() || text[0] == '#') return;
  Pattern pattern{std::string(),      std::string(),      std::string(), std::string(), std::string(),
                  std::bitset<256>(), std::bitset<256>(), Form::Glob,    false,         false,         false};
  if (text[0] == '!') {
    pattern.negated = true;
    text.erase(0, 1);
  } else if (text[0] == '\\' && text.size() > 1 && (text[1] == '#' || text[1] == '!')) {
    // Without its backslash, "\#x" becomes "#x", which can be compared as a literal.
    text.erase(0, 1);
  }
  if (!text.empty() && text.back() == '/') {
    pattern.folderOnly = true;
    text.pop_back();
  }
  if (text.empty()) return;
  // Tested once the trailing '/' is gone and while a leading one is still there: "logs/" is not
  // anchored, "/logs" is.
  pattern.anchored = text.find('/') != std::string::npos;
  if (text[0] == '/') text.erase(0, 1);
  if (text.empty()) return;
  pattern.glob = text;
  pattern.firstBytes = EdgeBytes(text, true);
  pattern.lastBytes = EdgeBytes(text, false);
  if (!HasSpecial(text, 0, text.size())) {
    pattern.form = Form::Literal;
    pattern.fixed = text;
  } else if (!pattern.anchored) {
    // Only for patterns matched against a name, which holds no '/' that the star would have to
    // stop at. "*.log" leaves ".log" as fixed; "*" alone leaves an empty text, which every name
    // ends with.
    if (text[0] == '*' && !HasSpecial(text, 1, text.size())) {
      pattern.form = Form::Suffix;
      pattern.fixed = text.substr(1);
    } else if (text.back() == '*' && !HasSpecial(text, 0, text.size() - 1)) {
      pattern.form = Form::Prefix;
      pattern.fixed = text.substr(0, text.size() - 1);
    }
  }
  if (pattern.form == Form::Glob) {
    std::size_t head = 0;
    while (head < text.size() && !HasSpecial(text, head, head + 1)) ++head;
    std::size_t tail = text.size();
    // ']' too: what comes before it may belong to a set.
    while (tail > head && !HasSpecial(text, tail - 1, tail) && text[tail - 1] != ']') --tail;
    // A '/' that "**" may stand for is no fixed part of the text.
    pattern.head = text.substr(0, head);
    // A tail right behind a backslash begins with an escaped character, so it is given up.
    pattern.tail = tail > 0 && text[tail - 1] == '\\' ? std::string() : text.substr(tail);
    if (!pattern.tail.empty() && pattern.tail[0] == '/' && tail >= 2 && text[tail - 1] == '*' && text[tail - 2] == '*')
      pattern.tail.clear();
    // Runs end at specials, at '/' (which "**" may stand for) and at sets; an escaped character
    // ends one too.
    for (std::size_t i = 0; i < text.size();) {
      if (text[i] == '[') {
        const char *end = nullptr;
        SetForm form = kBrokenSet;
        // Called for the end of the set alone; the byte tested does not matter.
        ClassMatches(text.data() + i + 1, text.data() + text.size(), 0, &end, &form);
        const std::size_t close = form == kSet ? static_cast<std::size_t>(end - text.data()) : std::string::npos;
        if (close == std::string::npos || text.find('\\', i) < close) {
          // A set that is no set, or one with escapes: no run is trusted from here on.
          break;
        }
        i = close;
        continue;
      }
      if (text[i] == '\\') {
        i += 2;
        continue;
      }
      std::size_t end = i;
      while (end < text.size() && !HasSpecial(text, end, end + 1) && text[end] != '/' && text[end] != ']') ++end;
      if (end - i > pattern.inner.size()) pattern.inner = text.substr(i, end - i);
      // An empty run means that text[i] itself ends runs, so it is stepped over to keep the loop
      // moving.
      i = end == i ? i + 1 : end;
    }
  }
  // Taken before the push, so it is the new pattern's own index, and each byte's list stays in
  // ascending order.
  const int index = static_cast<int>(m_patterns.size());
  for (std::size_t c = 0; c < 256; ++c)
    if (pattern.lastBytes[c]) m_byLastByte[c].push_back(index);
  m_patterns.push_back(std::move(pattern));
}

bool qvx_CCliIgnoreRules::Matches(const Pattern &pattern, const char *text, std::size_t len) {
  const std::string &fixed = pattern.fixed;
  switch (pattern.form) {
    case Form::Literal:
      return len == fixed.size() && std::memcmp(text, fixed.data(), len) == 0;
    case Form::Suffix:
      return len >= fixed.size() && std::memcmp(text + len - fixed.size(), fixed.data(), fixed.size()) == 0;
    case Form::Prefix:
      return len >= fixed.size() && std::memcmp(text, fixed.data(), fixed.size()) == 0;
    case Form::Glob:
      break;
  }
  const std::string &head = pattern.head, &tail = pattern.tail;
  // The length test keeps both comparisons inside the text and their parts apart: "ab*ba" needs
  // four bytes, so "aba" is refused although it starts and ends rightly.
  if (len < head.size() + tail.size() || std::memcmp(text, head.data(), head.size()) != 0 ||
      std::memcmp(text + len - tail.size(), tail.data(), tail.size()) != 0)
    return false;
  if (!pattern.inner.empty() && std::string_view(text, len).find(pattern.inner) == std::string_view::npos) return false;
  return GlobMatch(pattern.glob, text, len);
}

qvx_ECliIgnoreVerdict qvx_CCliIgnoreRules::Decide(const char *path, std::size_t pathLen, const char *name,
                                                   std::size_t nameLen, bool isFolder) const {
  // Without a last byte there is no list to choose, and nameLen - 1 would wrap around.
  if (nameLen == 0) return qvx_ECliIgnoreVerdict::None;
  const std::vector<int> &candidates = m_byLastByte[static_cast<unsigned char>(name[nameLen - 1])];
  // Backwards, so the first hit is the last matching pattern. With "*.log" and then "!keep.log",
  // "keep.log" meets the negation first and is Taken; "debug.log" fails its first byte there and
  // is Ignored by "*.log".
  for (std::size_t i = candidates.size(); i-- > 0;) {
    const Pattern &pattern = m_patterns[static_cast<std::size_t>(candidates[i])];
    if (pattern.folderOnly && !isFolder) continue;
    const char *text = pattern.anchored ? path : name;
    const std::size_t len = pattern.anchored ? pathLen : nameLen;
    if (len == 0 || !pattern.firstBytes[static_cast<unsigned char>(text[0])]) continue;
    if (Matches(pattern, text, len))
      return pattern.negated ? qvx_ECliIgnoreVerdict::Taken : qvx_ECliIgnoreVerdict::Ignored;
  }
  return qvx_ECliIgnoreVerdict::None;
}
