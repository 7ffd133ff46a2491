#include "qvx_ilk_run.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "editor/editor_module.h"
#include "qvx_test_files.h"

#if defined(_WIN32)
# include <windows.h>
#else
# include <sys/wait.h>
#endif

namespace qvx_test {

namespace {

namespace fs = std::filesystem;

#if defined(_WIN32)
std::wstring WideOf(const std::string &utf8) {
  const int len = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(len), L'\0');
  if (len > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], len);
  return wide;
}

// As CommandLineToArgvW takes it apart: backslashes double before a quote, quotes escaped.
std::string Quoted(const std::string &arg) {
  std::string quoted = "\"";
  std::size_t slashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * slashes + 1 : slashes, '\\');
    slashes = 0;
    quoted += c;
  }
  return quoted.append(2 * slashes, '\\') + "\"";
}
#else
std::string Quoted(const std::string &arg) {
  std::string quoted = "'";
  for (const char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}
#endif

}  // namespace

IlkResult RunIlk(const std::vector<std::string> &args, const std::string &cwd) {
  TempDir dir;
#if defined(_WIN32)
  std::string command = Quoted(qvx_EditorExeFolder() + "\\qvx-ilk.exe");
#else
  std::string command = Quoted(qvx_EditorExeFolder() + "/qvx-ilk");
#endif
  for (const std::string &arg : args) command += " " + Quoted(arg);
#if defined(_WIN32)
  command += " <NUL";
#else
  command += " </dev/null";
#endif
  command += " >" + Quoted(dir.Path("out")) + " 2>" + Quoted(dir.Path("err"));

  const fs::path before = fs::current_path();
  if (!cwd.empty()) fs::current_path(fs::u8path(cwd));
#if defined(_WIN32)
  // cmd takes the outer quotes off a command line that starts with one.
  const int status = _wsystem(WideOf("\"" + command + "\"").c_str());
#else
  const int raw = std::system(command.c_str());
  const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
  fs::current_path(before);
  return IlkResult{status, ReadFile(dir.Path("out")), ReadFile(dir.Path("err"))};
}

bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

}  // namespace qvx_test
