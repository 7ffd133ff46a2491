/*
 * Takes a module from its name or path to its cover. A name becomes a path beside the program or
 * in the installed tree; Load makes a path absolute, refuses what is there but no regular file,
 * opens the library, looks up the entrance and calls it twice, for the tag's size and then for tag
 * and cover. The members are set only once library and entrance are both in hand, so a failed Load
 * leaves the object unloaded. Unload runs at the start of Load and on destruction, and whatever
 * was made from the module must be gone by then.
 */
#include "editor/editor_module.h"

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <limits.h>
#  include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
// The conversion fails on a length of 0, so empty text is answered before it. The first call
// measures, the second fills; with an explicit length no terminator is counted.
std::wstring WideOf(const std::string &utf8) {
  if (utf8.empty()) return std::wstring();
  const int len = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(len), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], len);
  return wide;
}

// A len of -1 converts up to and including the terminator, so the result then ends in a zero
// character, which LastErrorText strips.
std::string Utf8Of(const wchar_t *wide, int len) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, len, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, len, &utf8[0], size, nullptr, nullptr);
  return utf8;
}

std::string LastErrorText() {
  const DWORD code = GetLastError();
  wchar_t *text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call stores a pointer to memory of its own in text,
  // hence the cast; LocalFree gives it back.
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
  std::string reason = text ? Utf8Of(text, -1) : std::string();
  if (text) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\0' || reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == ' ' || reason.back() == '.'))
    reason.pop_back();
  if (reason.empty()) reason = "system error " + std::to_string(code);
  return reason;
}

bool IsAbsolute(const std::string &path) {
  return (path.size() >= 2 && path[1] == ':') || (!path.empty() && (path[0] == '\\' || path[0] == '/'));
}

// The full form of path: made absolute against the working folder (a path that starts with a
// separator, against its drive), with backslashes, as LoadLibraryExW's altered search needs.
std::wstring FullPathOf(const std::string &path) {
  const std::wstring wide = WideOf(path);
  // A call without a buffer answers the size with the terminator, the next one the length without
  // it: "C:\a" gives 5, then 4. A length not below size means that the path did not fit.
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return wide;
  std::wstring full(size, L'\0');
  const DWORD len = GetFullPathNameW(wide.c_str(), size, &full[0], nullptr);
  if (len == 0 || len >= size) return wide;
  full.resize(len);
  return full;
}
#else
bool IsAbsolute(const std::string &path) { return !path.empty() && path[0] == '/'; }

std::string CurrentFolder() {
  std::vector<char> buf(PATH_MAX);
  return getcwd(buf.data(), buf.size()) ? std::string(buf.data()) : std::string(".");
}
#endif

// Empty when path names a regular file or nothing (the load then says what is missing); else
// what is there instead. A FIFO, a device or a folder is never handed to the loader, which
// would wait on a FIFO for ever.
std::string NotRegular(const std::string &path) {
  namespace fs = std::filesystem;
  std::error_code error;
  // status follows symbolic links, so a link to a library counts as the regular file it leads to.
  const fs::file_status status = fs::status(fs::u8path(path), error);
  if (error || !fs::exists(status) || fs::is_regular_file(status)) return std::string();
  switch (status.type()) {
    case fs::file_type::directory: return "a folder";
    case fs::file_type::fifo: return "a FIFO";
    case fs::file_type::character:
    case fs::file_type::block: return "a device";
    case fs::file_type::socket: return "a socket";
    default: return "something other than a file";
  }
}

}  // namespace

qvx_CEditorModule::qvx_CEditorModule() : m_handle(nullptr), m_entrance(nullptr), m_cover(nullptr) {}

qvx_CEditorModule::~qvx_CEditorModule() { Unload(); }

bool qvx_CEditorModule::Load(const std::string &path, std::string *error) {
  // The old module goes even when the new one then fails to load.
  Unload();
#if defined(_WIN32)
  const std::wstring fullPath = FullPathOf(path);
  const std::string absPath = Utf8Of(fullPath.c_str(), static_cast<int>(fullPath.size()));
  const std::string what = NotRegular(absPath);
  if (!what.empty()) {
    if (error) *error = absPath + ": cannot load the module: it is " + what + ", not a library file";
    return false;
  }
  HMODULE handle = LoadLibraryExW(fullPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!handle) {
    if (error) *error = absPath + ": cannot load the module: " + LastErrorText();
    return false;
  }
  void *entrance = reinterpret_cast<void *>(GetProcAddress(handle, QVX_COMP_MODULE_ENTRANCE_NAME));
  if (!entrance) {
    if (error) *error = absPath + ": the module exports no " QVX_COMP_MODULE_ENTRANCE_NAME;
    FreeLibrary(handle);
    return false;
  }
#else
  const std::string absPath = IsAbsolute(path) ? path : qvx_EditorAbsPath(CurrentFolder(), path);
  const std::string what = NotRegular(absPath);
  if (!what.empty()) {
    if (error) *error = absPath + ": cannot load the module: it is " + what + ", not a library file";
    return false;
  }
  // RTLD_NOW resolves undefined symbols here, so that a missing function fails the load and not a
  // later call.
  void *handle = dlopen(absPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror clears the error as it answers, so it is asked once and the answer kept.
    const char *reason = dlerror();
    if (error) *error = absPath + ": cannot load the module: " + (reason ? reason : "unknown reason");
    return false;
  }
  void *entrance = dlsym(handle, QVX_COMP_MODULE_ENTRANCE_NAME);
  if (!entrance) {
    if (error) *error = absPath + ": the module exports no " QVX_COMP_MODULE_ENTRANCE_NAME;
    dlclose(handle);
    return false;
  }
#endif
  m_handle = reinterpret_cast<void *>(handle);
  m_entrance = reinterpret_cast<qvx_TCompModuleEntrance>(entrance);
  m_path = absPath;

  std::int32_t tagSize = 0;
  m_entrance(&tagSize, 0, nullptr, nullptr);
  // A size of 0 or less still gives one byte, so that data and back have something to point at.
  // The last byte is set to zero after the call, which ends the string inside the buffer whatever
  // the entrance wrote there.
  std::vector<char> tag(tagSize > 0 ? static_cast<std::size_t>(tagSize) : 1u, '\0');
  m_entrance(nullptr, static_cast<int>(tag.size()), tag.data(), &m_cover);
  tag.back() = '\0';
  m_buildTag = tag.data();
  return true;
}

void qvx_CEditorModule::Unload() {
  if (!m_handle) return;
  m_cover = nullptr;
  m_entrance = nullptr;
#if defined(_WIN32)
  FreeLibrary(reinterpret_cast<HMODULE>(m_handle));
#else
  dlclose(m_handle);
#endif
  m_handle = nullptr;
  m_path.clear();
  m_buildTag.clear();
}

std::string qvx_EditorExeFolder() {
#if defined(_WIN32)
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    // A name that does not fit is cut and answers the buffer's size, so the buffer doubles (260,
    // 520, 1040) until the length is smaller. A failure answers 0, which ends as ".".
    const DWORD len = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (len < buf.size()) {
      std::string path = Utf8Of(buf.data(), static_cast<int>(len));
      const std::size_t slash = path.find_last_of("\\/");
      return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    }
    buf.resize(buf.size() * 2);
  }
#else
  std::vector<char> buf(PATH_MAX + 1);
  const ssize_t len = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (len <= 0) return ".";
  std::string path(buf.data(), static_cast<std::size_t>(len));
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
#endif
}

std::string qvx_EditorModuleFileName(const std::string &name) {
#if defined(_WIN32)
  return name + ".dll";
#else
  return "lib" + name + ".so";
#endif
}

std::string qvx_EditorFindModule(const std::string &name) {
  const std::string exeFolder = qvx_EditorExeFolder();
  const std::string beside = exeFolder + "/" + qvx_EditorModuleFileName(name);
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::u8path(beside), error)) return beside;
  // Folds the ".." away by text alone: from "/opt/q/bin" the folder "../lib/qvx-ilk" becomes
  // "/opt/q/lib/qvx-ilk".
  const std::filesystem::path installed =
      (std::filesystem::u8path(exeFolder) / QVX_EDITOR_INSTALLED_MODULE_DIR / qvx_EditorModuleFileName(name))
          .lexically_normal();
  if (std::filesystem::exists(installed, error)) return installed.u8string();
  return beside;
}

std::string qvx_EditorAbsPath(const std::string &base, const std::string &path) {
  // An empty base leaves a relative path as it is; "/a" and "/a/" both join with "b.so" to
  // "/a/b.so".
  if (IsAbsolute(path) || base.empty()) return path;
  const char last = base.back();
  if (last == '/' || last == '\\') return base + path;
  return base + "/" + path;
}
