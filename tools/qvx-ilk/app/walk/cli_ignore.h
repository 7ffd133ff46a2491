// Ignore rules as git reads them from .gitignore files (and as other tools read .ignore files,
// in the same syntax).
//
// qvx_CCliIgnoreRules holds the patterns of one such file, read from its text: one pattern a
// line; blank lines and lines that start with '#' are nothing; trailing blanks are dropped
// unless escaped with '\'; '\#' and '\!' start a pattern with that character; '!' negates (a
// path that an earlier pattern ignored is taken again); a trailing '/' takes only folders; a
// pattern with a '/' at its start or in its middle is anchored to the file's folder and matched
// against the path from there, any other against the last part of the path alone, at any depth.
// Within a pattern '*' is any run of characters but '/', '?' one character but '/', '[...]' one
// of a set ('!' or '^' first negates; ranges; '\' escapes; POSIX classes such as
// "[[:digit:]]", "[![:alpha:]_]", ASCII only; a set without its ']', or with an unknown class,
// makes the pattern match nothing, as git's does), '\x' the character x; '**' as a whole step matches across folders:
// "**/x" x at any depth, "x/**" everything inside x, and "a/**/b" zero or more folders between.
// Matching is byte-wise and case-sensitive, as git's is by default on Linux. A UTF-8
// byte-order mark at the start of a file's text is skipped.
//
// Decide answers the last pattern that matches (ignored, or taken again by a negation), or that
// none does. The caller orders several files: a deeper folder's file over its parents', and
// .ignore over .gitignore in one folder; the walk does not enter an ignored folder, so nothing
// inside it can be taken again, as in git.
//
// Matching is linear in the text for the common forms ("*.log", "name", "prefix*") and bounded
// for the rest: a '*' gives up as soon as the text ends or a '/' stops it, as git's own matcher
// does, so that no pattern makes the walk take quadratic time per star.
#pragma once

#include <array>
#include <bitset>
#include <string>
#include <vector>

enum class qvx_ECliIgnoreVerdict { None, Ignored, Taken };

class qvx_CCliIgnoreRules {
 public:
  void AddLines(const std::string &text);
  // A single pattern, as one line of a file would give it.
  void AddPattern(const std::string &line);
  bool IsEmpty() const { return m_patterns.empty(); }

  // path: from the rules' folder to the entry, '/' between steps; name: its last step (so both
  // end alike); isFolder: whether the entry is a folder.
  qvx_ECliIgnoreVerdict Decide(const char *path, std::size_t pathLen, const char *name, std::size_t nameLen,
                               bool isFolder) const;

 private:
  enum class Form { Literal, Suffix, Prefix, Glob };
  struct Pattern {
    std::string glob;
    std::string fixed;  // the literal part of the Literal, Suffix and Prefix forms
    // Of the Glob form: what a matching text must start and end with (the pattern's literal
    // head and tail), and its longest literal run within one step, which the text must hold:
    // tried before the glob itself.
    std::string head, tail, inner;
    // The bytes a matching text may start and end with: the cheapest tests, made first.
    std::bitset<256> firstBytes, lastBytes;
    Form form;
    bool negated;
    bool folderOnly;
    bool anchored;
  };
  static bool Matches(const Pattern &pattern, const char *text, std::size_t len);

  std::vector<Pattern> m_patterns;
  // For each byte, the patterns (by index, in order) that a text ending with it may match: an
  // entry is tried only against those, since its path and its name end alike.
  std::array<std::vector<int>, 256> m_byLastByte;
};

// Whether text matches glob with the rules above ('*' and '?' never match '/'); exposed for the
// tests.
bool qvx_CliIgnoreGlobMatch(const std::string &glob, const std::string &text);
