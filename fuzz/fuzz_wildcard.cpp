// Fuzz target of qvx_CUtilWildcard::IsMatching. The input is a pattern, a line break, then the
// text (the text may hold line breaks and any other byte). The matcher's answer is checked
// against a slow reference written here from the rules alone: both read the input as UTF-8
// characters, and the reference matches by dynamic programming over every split, so it is
// right by construction. A disagreement, a report for a good pattern or no report for a
// malformed one aborts.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "quorvex_util/util_msg_handler.h"
#include "quorvex_util/util_wildcard.h"

namespace {

class CountingHandler : public qvx_CUtilMsgHandler {
 public:
  int m_errors = 0;

 protected:
  void Show(int severity, const qvx_CUtilMsg &) override {
    if (severity >= qvx_UtilMsgSevError) ++m_errors;
  }
};

// A byte that is not part of a well-formed UTF-8 sequence is a character of its own, with a
// value that no code point has.
constexpr std::uint32_t kLoneByte = 0x110000;

// Splits bytes into characters by the table of well-formed UTF-8 sequences.
std::vector<std::uint32_t> Characters(const std::string &bytes) {
  struct Form {
    unsigned char leadLow, leadHigh, secondLow, secondHigh;
    int len;
  };
  static const Form forms[] = {
      {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3},
      {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4},
      {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
  };
  std::vector<std::uint32_t> chars;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      chars.push_back(lead);
      ++i;
      continue;
    }
    int len = 0;
    for (const Form &form : forms) {
      if (lead < form.leadLow || lead > form.leadHigh) continue;
      if (i + static_cast<std::size_t>(form.len) > bytes.size()) break;
      const unsigned char second = static_cast<unsigned char>(bytes[i + 1]);
      if (second < form.secondLow || second > form.secondHigh) break;
      bool rest = true;
      for (int k = 2; k < form.len; ++k) {
        const unsigned char cont = static_cast<unsigned char>(bytes[i + k]);
        if (cont < 0x80 || cont > 0xBF) rest = false;
      }
      if (rest) len = form.len;
      break;
    }
    if (len == 0) {
      chars.push_back(kLoneByte + lead);
      ++i;
      continue;
    }
    std::uint32_t value = lead & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (int k = 1; k < len; ++k) value = (value << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    chars.push_back(value);
    i += static_cast<std::size_t>(len);
  }
  return chars;
}

// Every spelling that compares equal to ch: both cases of an ASCII letter, both slashes.
std::vector<std::uint32_t> Spellings(std::uint32_t ch) {
  if (ch >= 'a' && ch <= 'z') return {ch, ch - 'a' + 'A'};
  if (ch >= 'A' && ch <= 'Z') return {ch, ch - 'A' + 'a'};
  if (ch == '/' || ch == '\\') return {'/', '\\'};
  return {ch};
}

bool SameCharacter(std::uint32_t a, std::uint32_t b) {
  for (std::uint32_t spelling : Spellings(a))
    if (spelling == b) return true;
  return false;
}

struct Token {
  enum Kind { Star, Any, Literal, Set } kind;
  std::uint32_t ch = 0;
  bool negate = false;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;

  bool Takes(std::uint32_t textCh) const {
    if (kind == Any) return true;
    if (kind == Literal) return SameCharacter(ch, textCh);
    bool in = false;
    for (std::uint32_t spelling : Spellings(textCh))
      for (const auto &range : ranges)
        if (spelling >= range.first && spelling <= range.second) in = true;
    return in != negate;
  }
};

// The pattern's tokens; false when it is malformed.
bool Parse(const std::string &pattern, std::vector<Token> *tokens) {
  if (pattern.size() > static_cast<std::size_t>(qvx_UtilWildcardMaxPatternLen)) return false;
  const std::vector<std::uint32_t> p = Characters(pattern);
  for (std::size_t i = 0; i < p.size(); ++i) {
    Token token;
    if (p[i] == '*') {
      token.kind = Token::Star;
    } else if (p[i] == '?') {
      token.kind = Token::Any;
    } else if (p[i] != '[') {
      token.kind = Token::Literal;
      token.ch = p[i];
    } else {
      token.kind = Token::Set;
      std::size_t j = i + 1;
      if (j < p.size() && p[j] == '!') {
        token.negate = true;
        ++j;
      }
      for (bool first = true;; first = false) {
        if (j >= p.size()) return false;
        if (p[j] == ']' && !first) break;
        const std::uint32_t low = p[j++];
        std::uint32_t high = low;
        if (j + 1 < p.size() && p[j] == '-' && p[j + 1] != ']') {
          high = p[j + 1];
          j += 2;
        }
        token.ranges.push_back({low, high});
      }
      i = j;
    }
    tokens->push_back(token);
  }
  return true;
}

// Whether tokens from i on match text characters from j on, for every i and j, from the last
// token back: row i needs only row i + 1.
bool ReferenceMatch(const std::vector<Token> &tokens, const std::vector<std::uint32_t> &text) {
  const std::size_t n = text.size();
  std::vector<char> next(n + 1, 0);  // row i + 1
  std::vector<char> row(n + 1, 0);   // row i
  next[n] = 1;                       // no tokens left match only the end
  for (std::size_t i = tokens.size(); i-- > 0;) {
    for (std::size_t j = n + 1; j-- > 0;) {
      if (tokens[i].kind == Token::Star)
        row[j] = next[j] || (j < n && row[j + 1]);
      else
        row[j] = j < n && tokens[i].Takes(text[j]) && next[j + 1];
    }
    next.swap(row);
  }
  return next[0] != 0;
}

[[noreturn]] void Disagree(const std::string &pattern, const std::string &text, const char *what) {
  std::fprintf(stderr, "wildcard disagreement: %s\n  pattern (%zu bytes): %s\n  text (%zu bytes): %s\n", what,
               pattern.size(), pattern.c_str(), text.size(), text.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string input(reinterpret_cast<const char *>(data), size);
  const std::size_t split = input.find('\n');
  const std::string pattern = input.substr(0, split);
  const std::string text = split == std::string::npos ? std::string() : input.substr(split + 1);

  qvx_CUtilPtr<CountingHandler> handler(new CountingHandler);
  const bool matches = qvx_CUtilWildcard::IsMatching(
      handler.Get(), "fuzz", qvx_CUtilStr(pattern.data(), static_cast<int>(pattern.size())),
      qvx_CUtilStr(text.data(), static_cast<int>(text.size())));

  std::vector<Token> tokens;
  if (!Parse(pattern, &tokens)) {
    if (matches) Disagree(pattern, text, "a malformed pattern matched");
    if (handler->m_errors != 1) Disagree(pattern, text, "a malformed pattern was not reported once");
    return 0;
  }
  if (handler->m_errors != 0) Disagree(pattern, text, "a good pattern was reported");
  const std::vector<std::uint32_t> textChars = Characters(text);
  // The reference takes time in the product of both lengths.
  if (tokens.size() * textChars.size() > 250000) return 0;
  if (ReferenceMatch(tokens, textChars) != matches)
    Disagree(pattern, text, matches ? "the matcher matched, the reference did not" : "the reference matched, the matcher did not");
  return 0;
}
