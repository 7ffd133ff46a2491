/*
 * Checks a token chosen by the user, and keeps a text in a file that grants access to its owner
 * alone. The token comes from a file's first line or, with no file named, from the environment,
 * and both sources pass the same checks. Create only ever makes a new file, on Windows and POSIX
 * alike, and the destructor removes it, so the file lasts as long as its object.
 */
#include "serve_token.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#if defined(_WIN32)
#  include <windows.h>
#  include <sddl.h>
#else
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace {

// Compares ASCII ranges, so the answer does not depend on the locale. These characters also stand
// in a URL without escaping.
bool Allowed(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

#if defined(_WIN32)
std::string WinError(DWORD code) { return std::system_category().message(static_cast<int>(code)); }

// "D:P(A;;FA;;;SID)" for the user this process runs as: a DACL that inherits nothing and lets
// that user alone in.
bool OwnerOnlyDacl(std::wstring &sddl) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  DWORD size = 0;
  // This call is meant to fail: with no buffer it only reports the size that the second call
  // needs.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::string buf(size, '\0');
  LPWSTR sid = nullptr;
  const bool ok = size > 0 && GetTokenInformation(token, TokenUser, &buf[0], size, &size) &&
                  ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(&buf[0])->User.Sid, &sid);
  CloseHandle(token);
  if (!ok) return false;
  sddl = std::wstring(L"D:P(A;;FA;;;") + sid + L")";
  LocalFree(sid);
  return true;
}
#endif

}  // namespace

// With no file named and the variable unset, answers true with an empty token: nothing was chosen,
// which is no error. A source that is there but empty is one.
bool qvx_ServeChosenToken(const std::string &fromFile, std::string &token, std::string &where, std::string &error) {
  token.clear();
  if (!fromFile.empty()) {
    where = fromFile;
    std::ifstream in(std::filesystem::u8path(fromFile), std::ios::binary);
    if (in) std::getline(in, token);
    // An empty file sets eof along with fail and goes on to the message for an empty token; a file
    // that did not open sets fail alone and ends here.
    if (!in && !in.eof()) {
      error = "The token file cannot be read.";
      return false;
    }
    // A file with Windows line ends leaves "abc\r" after getline, which becomes "abc".
    if (!token.empty() && token.back() == '\r') token.pop_back();
  } else {
    const char *env = std::getenv(qvx_ServeTokenEnv);
    if (!env) return true;
    where = qvx_ServeTokenEnv;
    token = env;
  }
  if (token.empty()) {
    error = "The chosen token is empty; give one, or leave it out for a random one.";
    return false;
  }
  if (token.size() > qvx_ServeTokenMaxLen) {
    error = "The chosen token is longer than " + std::to_string(qvx_ServeTokenMaxLen) + " characters.";
    return false;
  }
  for (const char c : token)
    if (!Allowed(c)) {
      error = "The chosen token holds a character other than letters, digits, '-', '.', '_' and '~' "
              "(a blank or a line end among them).";
      token.clear();
      return false;
    }
  return true;
}

#if defined(_WIN32)

bool qvx_CServeTokenFile::Create(const std::string &path, const std::string &text, std::string &error) {
  std::wstring sddl;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!OwnerOnlyDacl(sddl) ||
      !ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    error = "No owner-only access can be set up for it: " + WinError(GetLastError());
    return false;
  }
  SECURITY_ATTRIBUTES security = {sizeof security, descriptor, FALSE};
  // CREATE_NEW fails on any name that is there, a link's too; a reparse point is never followed.
  const HANDLE file = CreateFileW(std::filesystem::u8path(path).wstring().c_str(), GENERIC_WRITE | DELETE,
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, &security, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  // Taken before LocalFree, which may overwrite the last error.
  const DWORD code = GetLastError();
  LocalFree(descriptor);
  if (file == INVALID_HANDLE_VALUE) {
    error = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS
                ? std::string("It exists already (a file or a link), and is left as it is.")
                : WinError(code);
    return false;
  }
  // Stored before the write, so that the destructor also removes a file whose write failed.
  m_path = path;
  m_handle = file;
  DWORD written = 0;
  if (!WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written != text.size()) {
    error = "It cannot be written: " + WinError(GetLastError());
    return false;
  }
  return true;
}

qvx_CServeTokenFile::~qvx_CServeTokenFile() {
  if (!m_handle) return;
  // Through the handle: the file that Create made, whatever now lies at its path.
  FILE_DISPOSITION_INFO dispose = {TRUE};
  // Needs the DELETE access that Create asked for. The file goes once its last handle is closed.
  SetFileInformationByHandle(static_cast<HANDLE>(m_handle), FileDispositionInfo, &dispose, sizeof dispose);
  CloseHandle(static_cast<HANDLE>(m_handle));
}

#else

bool qvx_CServeTokenFile::Create(const std::string &path, const std::string &text, std::string &error) {
  int fd = -1;
  do fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = errno == EEXIST ? std::string("It exists already (a file or a link), and is left as it is.")
                            : std::string(std::strerror(errno));
    return false;
  }
  m_path = path;
  m_fd = fd;
  // Whatever the umask took away, the owner reads and writes it; nobody else has a bit.
  bool ok = fchmod(fd, 0600) == 0;
  // write may take less than it is given: of 40 bytes with 15 taken, the next round starts at byte
  // 15 and asks for 25.
  for (std::size_t done = 0; ok && done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  if (!ok) error = std::string("It cannot be written: ") + std::strerror(errno);
  return ok;
}

qvx_CServeTokenFile::~qvx_CServeTokenFile() {
  if (m_fd < 0) return;
  // Only the file that Create made: one put at its path since stays.
  struct stat mine, now;
  // lstat looks at a link itself, not its target. The descriptor is still open here, so the inode
  // cannot have been reused and equal device and inode numbers mean the same file; hence close
  // comes last.
  if (fstat(m_fd, &mine) == 0 && lstat(m_path.c_str(), &now) == 0 && mine.st_dev == now.st_dev &&
      mine.st_ino == now.st_ino)
    unlink(m_path.c_str());
  close(m_fd);
}

#endif
