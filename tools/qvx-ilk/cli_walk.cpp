/*
 * Resolves a path to regular files and hands them to the visitor, descending into folders by
 * recursion. The entry point settles the path's kind and makes it absolute once; from there the
 * shown and the absolute spelling grow side by side by the same names. A folder is listed to its
 * end and sorted before its entries are visited. Failures go to the handler as errors, not to the
 * caller.
 */
#include "cli_walk.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "quorvex_util/util_msg.h"

namespace {

namespace fs = std::filesystem;

void ReportPath(qvx_CUtilMsgHandler *handler, const char *ident, const char *text, const std::string &path,
                const std::string &reason) {
  qvx_CUtilMsg msg(ident, text);
  // The path goes in first, which makes the reason the [1] of the message texts.
  msg.AddInfo(path.c_str());
  msg.AddInfo(reason.c_str());
  qvx_CUtilMsgHandler::ReportTo(handler, qvx_UtilMsgSevError, msg);
}

std::string Joined(const std::string &folder, const std::string &name) {
  if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder + name;
  return folder + "/" + name;
}

struct Entry {
  std::string name;
  bool isFolder;
};

void WalkFolder(qvx_CUtilMsgHandler *handler, const std::string &shown, const std::string &abs,
                const qvx_TCliVisit &visit) {
  std::vector<Entry> entries;
  std::error_code error;
  fs::directory_iterator it(fs::u8path(abs), error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    // The kind comes with the listing; a link is looked through only to see whether it is a file.
    std::error_code entryError;
    bool isFolder = false;
    if (it->is_symlink(entryError)) {
      // This test follows the link, so a broken link is left out as well as one to a folder.
      if (!it->is_regular_file(entryError)) continue;
    } else {
      isFolder = it->is_directory(entryError);
      if (!isFolder && !it->is_regular_file(entryError)) continue;
    }
    entries.push_back(Entry{it->path().filename().u8string(), isFolder});
  }
  if (error) {
    ReportPath(handler, "tools/qvx-ilk/cli_walk.cannot_list", "The folder cannot be listed: [1].", shown,
               error.message());
    // A listing that fails halfway drops the entries already gathered, so a folder is visited in
    // full or not at all.
    return;
  }
  // Bare names are compared, not whole paths: folder "a" sorts before "a.txt", so "a/z" is visited
  // first, although '.' sorts before '/'.
  std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });
  for (const Entry &entry : entries) {
    const std::string entryShown = Joined(shown, entry.name);
    const std::string entryAbs = Joined(abs, entry.name);
    if (entry.isFolder)
      WalkFolder(handler, entryShown, entryAbs, visit);
    else
      visit(entryShown, entryAbs);
  }
}

}  // namespace

void qvx_CliWalk(qvx_CUtilMsgHandler *handler, const std::string &path, const qvx_TCliVisit &visit) {
  const fs::path fsPath = fs::u8path(path);
  std::error_code error;
  const fs::file_status status = fs::status(fsPath, error);
  if (status.type() == fs::file_type::not_found) {
    ReportPath(handler, "tools/qvx-ilk/cli_walk.no_such_path", "There is no such file or folder.", path,
               std::string());
    return;
  }
  // Here the system could not tell what the path is, for example for want of access rights; a
  // missing path is a definite answer and was handled above.
  if (status.type() == fs::file_type::none) {
    ReportPath(handler, "tools/qvx-ilk/cli_walk.cannot_reach", "The path cannot be reached: [1].", path,
               error.message());
    return;
  }
  const fs::path abs = fs::absolute(fsPath, error);
  // If no absolute form can be had, the path as given serves for both spellings. The generic form
  // uses '/' on Windows too, as Joined does.
  const std::string absPath = error ? path : abs.generic_u8string();
  if (fs::is_directory(status))
    WalkFolder(handler, path, absPath, visit);
  else if (fs::is_regular_file(status))
    visit(path, absPath);
  else
    ReportPath(handler, "tools/qvx-ilk/cli_walk.not_a_file", "This is neither a regular file nor a folder.", path,
               std::string());
}
