/*
 * Finds a work tree's repository folder by looking at what ".git" is: a folder is the repository
 * itself, a regular file names it. The index lookup climbs from a folder to the nearest ".git" and
 * then leaves the rest to the same resolution. The common folder starts out equal to the
 * repository folder and changes only when a non-empty "commondir" file is found there.
 */
#include "cli_git_dir.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

namespace fs = std::filesystem;

bool ReadSmall(const std::string &path, std::string &text) {
  std::ifstream stream(fs::u8path(path), std::ios::binary);
  if (!stream) return false;
  text.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  return !stream.bad();
}

std::string FirstLine(const std::string &text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
  return line;
}

// path, relative to folder unless absolute, in '/' form.
std::string Resolved(const std::string &folder, const std::string &path) {
  const fs::path given = fs::u8path(path);
  const fs::path full = given.is_absolute() ? given : fs::u8path(folder) / given;
  return full.lexically_normal().generic_u8string();
}

// Normalizing can leave a slash at the end: "/p/.git/worktrees/b" with "../.." becomes "/p/.git/",
// which is cut to "/p/.git". A lone "/" stays.
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string qvx_CliGitIndexFileFor(const std::string &abs) {
  for (fs::path folder = fs::u8path(abs);; folder = folder.parent_path()) {
    std::error_code error;
    qvx_CCliGitDir dir;
    // The nearest ".git" decides even when it cannot be resolved: the answer is then empty and the
    // climb does not go on to an outer repository.
    if (fs::exists(folder / ".git", error)) return qvx_CliGitDirOf(folder.generic_u8string(), dir) ? dir.gitDir + "/index" : "";
    if (folder == folder.parent_path() || folder.empty()) return std::string();
  }
}

bool qvx_CliGitDirOf(const std::string &top, qvx_CCliGitDir &dir) {
  const std::string dotGit = top + (top.empty() || top.back() == '/' ? "" : "/") + ".git";
  std::error_code error;
  const fs::file_status status = fs::status(fs::u8path(dotGit), error);
  if (fs::is_directory(status)) {
    dir.gitDir = dotGit;
  } else if (fs::is_regular_file(status)) {
    std::string text;
    if (!ReadSmall(dotGit, text)) return false;
    const std::string line = FirstLine(text);
    if (line.compare(0, 8, "gitdir: ") != 0 || line.size() == 8) return false;
    dir.gitDir = WithoutTrailingSlash(Resolved(top, line.substr(8)));
  } else {
    return false;
  }
  dir.commonDir = dir.gitDir;
  std::string common;
  if (ReadSmall(dir.gitDir + "/commondir", common) && !FirstLine(common).empty())
    dir.commonDir = WithoutTrailingSlash(Resolved(dir.gitDir, FirstLine(common)));
  return true;
}
