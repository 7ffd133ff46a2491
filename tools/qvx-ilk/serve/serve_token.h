// Where qvx-ilk serve's secret comes from and the file that hands it to scripts.
//
// qvx_ServeChosenToken: a token the user chose, from the first line of the file that
// --token-from names, else from the environment variable QVX_ILK_SERVE_TOKEN; never from the
// command line, which every local user can read. Answers true with token empty when neither is
// given (the run then makes a random one, qvx_ServeNewToken). Refused (false, where naming the
// file or the variable, error the reason): a file that cannot be read, an empty token, one over
// qvx_ServeTokenMaxLen characters, or one with a character other than the letters, digits, '-',
// '.', '_' and '~' (the token goes as it is into an address, a cookie, a header and the page).
//
// qvx_CServeTokenFile::Create writes text to a new file at path that only its owner may read: a
// file or a link already at path is an error and is left as it is (created exclusively, no link
// followed; mode 0600; on Windows a protected ACL that grants the current user alone). The file
// is removed when the object goes, while it is still the file that Create made.
#pragma once

#include <cstddef>
#include <string>

constexpr std::size_t qvx_ServeTokenMaxLen = 256;
// Shorter than this, a chosen token is warned about.
constexpr std::size_t qvx_ServeTokenWeakLen = 16;
constexpr const char *qvx_ServeTokenEnv = "QVX_ILK_SERVE_TOKEN";

bool qvx_ServeChosenToken(const std::string &fromFile, std::string &token, std::string &where, std::string &error);

class qvx_CServeTokenFile {
 public:
  qvx_CServeTokenFile() = default;
  ~qvx_CServeTokenFile();
  qvx_CServeTokenFile(const qvx_CServeTokenFile &) = delete;
  qvx_CServeTokenFile &operator=(const qvx_CServeTokenFile &) = delete;

  bool Create(const std::string &path, const std::string &text, std::string &error);

 private:
  std::string m_path;
#if defined(_WIN32)
  void *m_handle = nullptr;
#else
  int m_fd = -1;
#endif
};
