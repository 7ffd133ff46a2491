#include "serve/serve_version.h"

#include <cstdint>
#include <cstdio>

#include "quorvex_util/util_file.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <sys/stat.h>
#endif

namespace {

std::string Hex(std::uint64_t value) {
  char text[20];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
  return text;
}

#if defined(_WIN32)
std::wstring WideOf(const std::string &utf8) {
  const int len = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(len), L'\0');
  if (len > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], len);
  return wide;
}
#endif

}  // namespace

std::string qvx_ServeVersionOf(const std::string &path) {
#if defined(_WIN32)
  const HANDLE file = CreateFileW(WideOf(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  BY_HANDLE_FILE_INFORMATION info;
  const BOOL ok = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  if (!ok) return std::string();
  const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  const std::uint64_t time =
      (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
  const std::uint64_t index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return Hex(size) + "-" + Hex(time) + "-" + Hex(info.dwVolumeSerialNumber) + "-" + Hex(index);
#else
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::string();
  const std::uint64_t ns = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000ULL +
                           static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
  return Hex(static_cast<std::uint64_t>(st.st_size)) + "-" + Hex(ns) + "-" + Hex(st.st_dev) + "-" + Hex(st.st_ino);
#endif
}

bool qvx_ServeStatFile(const std::string &path, long long &size, long long &mtimeMs) {
#if defined(_WIN32)
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(WideOf(path).c_str(), GetFileExInfoStandard, &data)) return false;
  size = static_cast<long long>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  // 100 ns ticks since 1601.
  mtimeMs = static_cast<long long>(ticks / 10000) - 11644473600000LL;
#else
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  size = static_cast<long long>(st.st_size);
  mtimeMs = static_cast<long long>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
#endif
  return true;
}

bool qvx_ServeReadVersioned(qvx_CUtilMsgHandler *handler, const std::string &path, std::string &bytes,
                            std::string &version) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    version = qvx_ServeVersionOf(path);
    const qvx_CUtilPtr<qvx_CUtilStream> file(
        new qvx_CUtilCachedFile(handler, qvx_CUtilStr(), qvx_CUtilStr(), qvx_CUtilStr(path.c_str()),
                                qvx_UtilFileRead | qvx_UtilFileMustExist, -1));
    int size = 0;
    const char *data = file->GetMemContent(&size);
    if (file->IsFailed() || !data || version.empty()) return false;
    bytes.assign(data, static_cast<std::size_t>(size));
    file->Close();
    if (qvx_ServeVersionOf(path) == version) return true;
  }
  return false;
}
