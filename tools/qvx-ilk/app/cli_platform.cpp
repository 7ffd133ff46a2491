/*
 * Evens out how Windows differs in arguments, stream modes and file names; elsewhere the calls go
 * straight to the C library or do nothing.
 */
#include "cli_platform.h"

#include <cstdio>

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#  include <windows.h>
#  include <shellapi.h>
#endif

std::vector<std::string> qvx_CliUtf8Args(int argc, char **argv) {
#if defined(_WIN32)
  int wideCnt = 0;
  wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &wideCnt);
  if (wide) {
    std::vector<std::string> args;
    for (int i = 0; i < wideCnt; ++i) {
      // A length of -1 makes the size include the closing zero, so "ab" gives 3 and the resize
      // below drops one. A failed conversion gives 0 and ends as an empty argument, which keeps
      // the later ones in their positions.
      const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
      std::string arg(size > 0 ? static_cast<std::size_t>(size) : 1u, '\0');
      if (size > 0) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, &arg[0], size, nullptr, nullptr);
      arg.resize(arg.size() - 1);
      args.push_back(arg);
    }
    LocalFree(wide);
    return args;
  }
#endif
  // Windows also comes here when the wide command line could not be split.
  return std::vector<std::string>(argv, argv + argc);
}

void qvx_CliSetBinaryStreams() {
#if defined(_WIN32)
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
}

std::FILE *qvx_CliOpenRead(const std::string &path) {
#if defined(_WIN32)
  const int len = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
  if (len <= 0) return nullptr;
  std::wstring wide(static_cast<std::size_t>(len), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, &wide[0], len);
  return _wfopen(wide.c_str(), L"rb");
#else
  return std::fopen(path.c_str(), "rb");
#endif
}
