/*
 * Looks a resource name up in a list of folders, in the order they were added, and opens the first
 * regular file found, for reading only. HasRes and OpenRes pass the name through NameProblem
 * before a path is built from it, since PathIn joins without checks. FindFolder does the search
 * for both, and OpenRes calls it again past the hit to learn whether a later folder has the name
 * too.
 */
#include "editor/editor_res_finder.h"

#include <filesystem>
#include <system_error>

#include "quorvex_util/util_file.h"
#include "quorvex_util/util_msg.h"

namespace {

// Copies by length, so a zero character inside a name survives for NameProblem to find.
std::string StdOf(const qvx_CUtilStr &str) { return std::string(str.GetStr(), static_cast<std::size_t>(str.GetLen())); }

qvx_CUtilStr StrOf(const std::string &str) { return qvx_CUtilStr(str.data(), static_cast<int>(str.size())); }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Why name cannot be a resource name, or null when it can.
const char *NameProblem(const std::string &name) {
  if (name.empty()) return "the name is empty";
  // File calls take a path up to its first zero, so the rest of the name would be lost.
  if (name.find('\0') != std::string::npos) return "the name holds a zero character";
  if (IsSeparator(name[0]) || (name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':'))
    return "the name is absolute";
  std::size_t start = 0;
  for (;;) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    // Only a whole part of two dots is refused: in "a/../b" the second part runs from 2 to 4,
    // while "a..b" is one part of four characters and passes.
    if (end - start == 2 && name[start] == '.' && name[start + 1] == '.')
      return "the name climbs out of the resource folders with \"..\"";
    if (end == name.size()) return nullptr;
    start = end + 1;
  }
}

bool IsRegularFile(const std::string &path) {
  std::error_code error;
  // A failed query counts as no file, without an exception.
  return std::filesystem::is_regular_file(std::filesystem::u8path(path), error);
}

}  // namespace

qvx_CEditorResFinder::qvx_CEditorResFinder(qvx_CUtilMsgHandler *handler) : m_handler(handler) {}

qvx_CEditorResFinder::~qvx_CEditorResFinder() {}

void qvx_CEditorResFinder::AddFolder(const std::string &folder) { m_folders.push_back(StrOf(folder)); }

int qvx_CEditorResFinder::GetResFolderCnt() { return static_cast<int>(m_folders.size()); }

qvx_CUtilStr qvx_CEditorResFinder::GetResFolder(int index) {
  if (index < 0 || index >= GetResFolderCnt()) return qvx_CUtilStr();
  return m_folders[static_cast<std::size_t>(index)];
}

std::string qvx_CEditorResFinder::PathIn(int folder, const std::string &name) const {
  std::string path = StdOf(m_folders[static_cast<std::size_t>(folder)]);
  if (!path.empty() && !IsSeparator(path.back())) path += '/';
  // With folder "res" the name "icons\a.png" becomes "res/icons/a.png". An empty folder gets no
  // separator, which would make the path absolute.
  for (char c : name) path += c == '\\' ? '/' : c;
  return path;
}

int qvx_CEditorResFinder::FindFolder(const std::string &name, int from) const {
  for (int folder = from; folder < static_cast<int>(m_folders.size()); ++folder)
    if (IsRegularFile(PathIn(folder, name))) return folder;
  return -1;
}

bool qvx_CEditorResFinder::HasRes(const qvx_CUtilStr &name) {
  const std::string stdName = StdOf(name);
  return !NameProblem(stdName) && FindFolder(stdName, 0) >= 0;
}

void qvx_CEditorResFinder::OpenRes(const qvx_CUtilStr &context, const qvx_CUtilStr &name, bool reportMissing,
                                   bool forWrite, qvx_CUtilStr &foundPath, qvx_CUtilPtr<qvx_CUtilStream> &stream,
                                   bool &isOverride, int) {
  // Cleared first, so that each early return leaves no path, stream or override behind.
  foundPath = qvx_CUtilStr();
  stream = nullptr;
  isOverride = false;
  if (forWrite) {
    Report("editor/editor_res_finder.no_write", "Resource \"[1]\" cannot be opened for writing: resources are only read.",
           context, name, qvx_CUtilStr());
    return;
  }
  const std::string stdName = StdOf(name);
  if (const char *problem = NameProblem(stdName)) {
    Report("editor/editor_res_finder.bad_name", "Resource \"[1]\" is refused: [2].", context, name, problem);
    return;
  }
  const int folder = FindFolder(stdName, 0);
  if (folder < 0) {
    if (!reportMissing) return;
    std::string folders;
    for (const qvx_CUtilStr &each : m_folders) folders += (folders.empty() ? "\"" : ", \"") + StdOf(each) + "\"";
    Report("editor/editor_res_finder.not_found", "Resource \"[1]\" is in none of the resource folders: [2].", context,
           name, folders.empty() ? qvx_CUtilStr("there are none") : StrOf(folders));
    return;
  }
  const qvx_CUtilStr path = StrOf(PathIn(folder, stdName));
  qvx_CUtilPtr<qvx_CUtilStream> file(new qvx_CUtilCachedFile(m_handler.Get(), context, qvx_CUtilStr(), path,
                                                             qvx_UtilFileRead | qvx_UtilFileMustExist, -1));
  // The outputs are still clear here; the failed file goes with its counted reference.
  if (file->IsFailed()) return;
  foundPath = path;
  stream = file;
  // True when the file hides another: with the name in folders 0 and 2, the search from 1 finds 2.
  isOverride = FindFolder(stdName, folder + 1) >= 0;
}

void qvx_CEditorResFinder::Report(const char *ident, const char *text, const qvx_CUtilStr &context,
                                  const qvx_CUtilStr &name, const qvx_CUtilStr &detail) const {
  qvx_CUtilMsg msg(ident, text);
  // The context goes in first, which makes the name [1] and the detail [2], as the texts expect.
  msg.AddInfo(context);
  msg.AddInfo(name);
  if (!detail.IsEmpty()) msg.AddInfo(detail);
  qvx_CUtilMsgHandler::ReportTo(m_handler.Get(), qvx_UtilMsgSevError, msg);
}
