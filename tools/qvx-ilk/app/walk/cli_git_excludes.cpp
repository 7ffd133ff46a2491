/*
 * Finds the user's excludes file by reading the configuration files from the most general to the
 * most specific, with one search object collecting the result. A later setting overwrites an
 * earlier one, so the order of the reads is what gives the repository's own file the last word.
 * Includes are read recursively at the place where they stand. The default under the user's
 * configuration folder is used only when no file has set the value.
 */
#include "cli_git_excludes.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "walk/cli_git_config.h"

#if !defined(_WIN32)
#  include <pwd.h>
#endif

namespace {

namespace fs = std::filesystem;

std::string Env(const char *name) {
  const char *value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string Home() {
  std::string home = Env("HOME");
#if defined(_WIN32)
  if (home.empty()) home = Env("USERPROFILE");
#endif
  return home;
}

// git's reading of a yes-or-no variable.
bool EnvTrue(const char *name) {
  std::string value = Env(name);
  for (char &c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return value == "1" || value == "true" || value == "yes" || value == "on";
}

std::string FolderOf(const std::string &path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// An empty path stays empty; joined to the folder it would name the folder itself.
std::string Resolved(const std::string &folder, const std::string &path) {
  if (path.empty()) return path;
  const fs::path given = fs::u8path(path);
  return given.is_absolute() ? path : (fs::u8path(folder) / given).generic_u8string();
}

struct Search {
  std::vector<qvx_CCliGitConfigFault> &bad;
  std::string top;
  // Kept apart from excludesFile because a setting may be empty: that still counts as found and
  // keeps the default from being used.
  bool found = false;
  std::string excludesFile;

  // Takes the settings of the file at path, and of what it includes, in order.
  void Read(const std::string &path, int depth) {
    std::ifstream stream(fs::u8path(path), std::ios::binary);
    if (!stream) return;
    const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    std::vector<qvx_CCliGitSetting> settings;
    int errorLine = 0;
    // The settings before the faulty line are still applied below.
    if (!qvx_CliParseGitConfig(text, settings, errorLine)) bad.push_back(qvx_CCliGitConfigFault{path, errorLine});
    for (const qvx_CCliGitSetting &setting : settings) {
      if (setting.section == "core" && setting.subsection.empty() && setting.key == "excludesfile" && !setting.bare) {
        found = true;
        const std::string expanded = qvx_CliGitExpandHome(setting.value);
        excludesFile = Resolved(top, expanded);
      } else if (setting.section == "include" && setting.subsection.empty() && setting.key == "path" &&
                 !setting.bare && !setting.value.empty() && depth < 10) {
        const std::string expanded = qvx_CliGitExpandHome(setting.value);
        // Reading the include right here lets settings after it override what it sets. The depth
        // limit also ends cycles: a file whose one include is itself is read at depths 0 to 10,
        // then no more.
        if (!expanded.empty()) Read(Resolved(FolderOf(path), expanded), depth + 1);
      }
    }
  }
};

}  // namespace

std::string qvx_CliGitExpandHome(const std::string &path) {
  if (path.empty() || path[0] != '~') return path;
  const std::size_t slash = path.find('/');
  // "~bob/x" has its slash at 4, which gives "bob"; "~/x" and "~" give an empty name, meaning the
  // current user.
  const std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  std::string home;
  if (user.empty()) {
    home = Home();
  } else {
#if !defined(_WIN32)
    if (const passwd *entry = getpwnam(user.c_str())) home = entry->pw_dir ? entry->pw_dir : "";
#endif
  }
  if (home.empty()) return std::string();
  return slash == std::string::npos ? home : home + path.substr(slash);
}

std::string qvx_CliGitExcludesFile(const qvx_CCliGitDir &dir, const std::string &top,
                                   std::vector<qvx_CCliGitConfigFault> &bad) {
  Search search{bad, top, false, std::string()};
  if (!EnvTrue("GIT_CONFIG_NOSYSTEM")) {
    const std::string system = Env("GIT_CONFIG_SYSTEM");
    search.Read(system.empty() ? std::string("/etc/gitconfig") : system, 0);
  }
  const std::string home = Home();
  const std::string xdg = Env("XDG_CONFIG_HOME");
  const std::string xdgGit = !xdg.empty() ? xdg + "/git" : home.empty() ? std::string() : home + "/.config/git";
  const std::string global = Env("GIT_CONFIG_GLOBAL");
  // A file named by the variable replaces both of the user's files; without it both are read, and
  // ~/.gitconfig wins by coming second.
  if (!global.empty()) {
    search.Read(global, 0);
  } else {
    if (!xdgGit.empty()) search.Read(xdgGit + "/config", 0);
    if (!home.empty()) search.Read(home + "/.gitconfig", 0);
  }
  search.Read(dir.commonDir + "/config", 0);
  if (search.found) return search.excludesFile;
  return xdgGit.empty() ? std::string() : xdgGit + "/ignore";
}
