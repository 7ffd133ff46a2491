/*
 * Locates the configuration and converts between typed paths and paths relative to the project
 * root. Paths are first brought to one normalised spelling with '/' separators, because the root
 * test compares text. A project keeps its root in two spellings, as given and with links resolved,
 * and a path may lie under either. File system queries use error codes, so a failed query leads to
 * a fallback or a refusal, not a file system exception.
 */
#include "cli_project.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

std::string Generic(const fs::path &path) {
  std::string text = path.lexically_normal().generic_u8string();
  // "a/b/" and "a/b/." name a/b; a root ("/", "C:/") keeps its slash.
  while (text.size() > 1 && text.back() == '/' && text[text.size() - 2] != ':') text.pop_back();
  if (text.size() > 2 && text.compare(text.size() - 2, 2, "/.") == 0) text.resize(text.size() - 2);
  return text;
}

bool IsRegularFile(const fs::path &path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool SameChar(char a, char b) {
#if defined(_WIN32)
  // Windows file systems ignore case, and drive letters come either way.
  if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
  if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
#endif
  return a == b;
}

// path made absolute against the working folder and normalised, with '/' between folders.
std::string AbsGeneric(const std::string &path) {
  std::error_code error;
  const fs::path abs = fs::absolute(fs::u8path(path), error);
  return Generic(error ? fs::u8path(path) : abs);
}

}  // namespace

std::string qvx_CliAbsTyped(const std::string &path) {
#if defined(_WIN32)
  // Windows drops a ".." with the step before it from the text before any file system sees it.
  return AbsGeneric(path);
#else
  // A name such as "a..b" also takes the longer way below, harmlessly, since steps are compared
  // whole there.
  if (path.find("..") == std::string::npos) return AbsGeneric(path);
  std::error_code error;
  fs::path abs = fs::absolute(fs::u8path(path), error);
  if (error) abs = fs::u8path(path);
  fs::path taken;
  for (const fs::path &step : abs) {
    if (step == "..") {
      // A part that holds no link resolves to itself.
      const fs::path resolved = fs::weakly_canonical(taken, error);
      if (!error) taken = resolved;
      // With /w/link leading to /data/in, "/w/link/../x" becomes /data/x; folding the text alone
      // would give /w/x. If resolving fails, the step is dropped from the unresolved path.
      taken = taken.parent_path();
    } else if (!step.empty() && step != ".") {
      taken /= step;
    }
  }
  return Generic(taken);
#endif
}

// Only the folder search tests that a file exists; a given path or the variable's value is
// answered unchecked.
bool qvx_CliFindConfig(const std::string &given, std::string &found, std::string &failure) {
  if (!given.empty()) {
    found = given;
    return true;
  }
  std::error_code error;
  const fs::path cwd = fs::current_path(error);
  if (!error) {
    for (fs::path folder = cwd;; folder = folder.parent_path()) {
      const fs::path candidate = folder / qvx_CliCfgFileName;
      if (IsRegularFile(candidate)) {
        found = candidate.u8string();
        return true;
      }
      // A root folder is its own parent, so the loop ends here after the root itself was searched.
      if (folder == folder.parent_path()) break;
    }
  }
  const char *env = std::getenv(qvx_CliCfgEnvVar);
  // A variable set to the empty string counts as not set.
  if (env && *env) {
    found = env;
    return true;
  }
  failure = std::string("No configuration: there is no ") + qvx_CliCfgFileName + " in " +
            (error ? std::string("the working folder") : Generic(cwd)) + " or any folder above it, and " +
            qvx_CliCfgEnvVar + " is not set. Give --config FILE.";
  return false;
}

qvx_CCliProject::qvx_CCliProject(const std::string &root) : m_root(root) {
  std::error_code error;
  const fs::path canon = fs::weakly_canonical(fs::u8path(root), error);
  m_canonRoot = error ? root : Generic(canon);
}

// Matches whole folders: root "/w/app" holds "/w/app/a" as "a" but not "/w/application", whose
// next character is no '/'. rel is written only on success.
bool qvx_CCliProject::Under(const std::string &abs, const std::string &root, std::string &rel) const {
  std::size_t len = root.size();
  if (abs.size() < len) return false;
  for (std::size_t i = 0; i < len; ++i)
    if (!SameChar(abs[i], root[i])) return false;
  if (abs.size() == len) {
    rel.clear();
    return true;
  }
  // A root such as "/" ends in the separator, which the loop above has already compared.
  if (root.back() != '/') {
    if (abs[len] != '/') return false;
    ++len;
  }
  rel = abs.substr(len);
  return true;
}

std::string qvx_CCliProject::AbsOf(const std::string &rel) const {
  if (rel.empty()) return m_root;
  return m_root.back() == '/' ? m_root + rel : m_root + "/" + rel;
}

bool qvx_CCliProject::RelOf(const std::string &typed, std::string &rel) const {
  const std::string abs = qvx_CliAbsTyped(typed);
  // The plain spellings come first, so a path inside the root keeps the names of its links in rel.
  if (Under(abs, m_root, rel) || Under(abs, m_canonRoot, rel)) return true;
  // The folders on the way may be links into the root.
  const fs::path path = fs::u8path(abs);
  std::error_code error;
  const fs::path folder = fs::weakly_canonical(path.parent_path(), error);
  if (error) return false;
  // Only the folder was resolved; putting the file name back unresolved lets a link be named as
  // itself.
  const std::string canon = Generic(folder / path.filename());
  return Under(canon, m_root, rel) || Under(canon, m_canonRoot, rel);
}

std::string qvx_CliRelocated(const std::string &location, const std::string &rel, const std::string &shown) {
  // With rel "a/b.level", the location "a/b.level:3:7" keeps its ":3:7" behind shown, while
  // "a/b.level2" is another file and stays as it is.
  if (location.compare(0, rel.size(), rel) != 0 || (location.size() > rel.size() && location[rel.size()] != ':'))
    return location;
  return shown + location.substr(rel.size());
}
