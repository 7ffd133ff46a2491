/*
 * Turns the text of a git configuration file into a flat list of settings in one forward pass. A
 * small reader hands out characters, evens out line ends and counts lines; the main loop looks at
 * an item's first character and leaves the rest to the header or value routine. The section and
 * subsection stay in the loop's variables until the next header, so a setting carries the names of
 * the header above it. The first syntax error ends the pass and leaves the settings already
 * appended.
 */
#include "cli_git_config.h"

#include <cctype>

namespace {

// The text one character at a time, "\r\n" read as '\n' and the end as a last '\n'.
class Reader {
 public:
  explicit Reader(const std::string &text) : m_text(text) {
    if (m_text.compare(0, 3, "\xEF\xBB\xBF") == 0) m_at = 3;
  }

  // The end is noted only when a read goes past the last character, so a last line without a line
  // break still finishes as a normal line.
  int Next() {
    if (m_at >= m_text.size()) {
      m_ended = true;
      return '\n';
    }
    char c = m_text[m_at++];
    if (c == '\r' && m_at < m_text.size() && m_text[m_at] == '\n') c = m_text[m_at++];
    if (c == '\n') ++m_line;
    return static_cast<unsigned char>(c);
  }

  bool Ended() const { return m_ended; }
  int Line() const { return m_line; }

 private:
  const std::string &m_text;
  std::size_t m_at = 0;
  int m_line = 1;
  bool m_ended = false;
};

char Lower(int c) { return static_cast<char>(std::tolower(c)); }
bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsKeyChar(int c) { return std::isalnum(c) || c == '-'; }

// After '[': the section's name, and a quoted subsection after a blank.
bool ReadHeader(Reader &reader, std::string &section, std::string &subsection) {
  section.clear();
  subsection.clear();
  for (;;) {
    const int c = reader.Next();
    if (reader.Ended() || c == '\n') return false;
    if (c == ']') break;
    if (IsSpace(c)) {
      int q = c;
      while (IsSpace(q) && q != '\n') q = reader.Next();
      if (q != '"') return false;
      for (;;) {
        int s = reader.Next();
        if (s == '\n') return false;
        if (s == '"') break;
        if (s == '\\') {
          s = reader.Next();
          if (s == '\n') return false;
        }
        subsection += static_cast<char>(s);
      }
      return reader.Next() == ']' && !section.empty();
    }
    if (!IsKeyChar(c) && c != '.') return false;
    section += Lower(c);
  }
  // The old form, "[section.subsection]", names its subsection case-blind.
  const std::size_t dot = section.find('.');
  // The first dot splits: "[a.B.c]" gives section "a" and subsection "b.c", lowercased by the loop
  // above.
  if (dot != std::string::npos) {
    subsection = section.substr(dot + 1);
    section.erase(dot);
  }
  return !section.empty();
}

// After '=': the value to the line's end.
bool ReadValue(Reader &reader, std::string &value) {
  bool quote = false, comment = false;
  std::size_t spaces = 0;
  for (;;) {
    int c = reader.Next();
    if (c == '\n') return !quote;
    if (comment) continue;
    // Blanks are only counted here and written when more of the value follows, so those before a
    // comment or the line's end fall away. A counted tab comes out as a space.
    if (IsSpace(c) && !quote) {
      if (!value.empty()) ++spaces;
      continue;
    }
    if (!quote && (c == ';' || c == '#')) {
      comment = true;
      continue;
    }
    value.append(spaces, ' ');
    spaces = 0;
    if (c == '\\') {
      c = reader.Next();
      switch (c) {
        case '\n':
          // A '\' that ends the text has no line to join, so it is an error; otherwise the value
          // goes on with the next line.
          if (reader.Ended()) return false;
          continue;
        case 't': c = '\t'; break;
        case 'b': c = '\b'; break;
        case 'n': c = '\n'; break;
        case '\\':
        case '"': break;
        default: return false;
      }
      value += static_cast<char>(c);
      continue;
    }
    if (c == '"') {
      quote = !quote;
      continue;
    }
    value += static_cast<char>(c);
  }
}

}  // namespace

bool qvx_CliParseGitConfig(const std::string &text, std::vector<qvx_CCliGitSetting> &settings, int &errorLine) {
  Reader reader(text);
  std::string section, subsection;
  for (;;) {
    const int line = reader.Line();
    int c = reader.Next();
    if (reader.Ended()) return true;
    if (IsSpace(c)) continue;
    if (c == '#' || c == ';') {
      while (c != '\n') c = reader.Next();
      continue;
    }
    // Taken from where the item starts, so a fault in a value joined over several lines names its
    // first line. It has a meaning only when false is returned.
    errorLine = line;
    if (c == '[') {
      if (!ReadHeader(reader, section, subsection)) return false;
      continue;
    }
    if (!std::isalpha(c) || section.empty()) return false;
    qvx_CCliGitSetting setting;
    setting.section = section;
    setting.subsection = subsection;
    while (IsKeyChar(c) && !reader.Ended()) {
      setting.key += Lower(c);
      c = reader.Next();
    }
    while (c == ' ' || c == '\t') c = reader.Next();
    if (c == '\n') {
      setting.bare = true;
    } else if (c != '=' || !ReadValue(reader, setting.value)) {
      return false;
    }
    settings.push_back(std::move(setting));
  }
}
