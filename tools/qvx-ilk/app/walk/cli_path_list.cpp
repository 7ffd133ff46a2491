/*
 * Hands out the paths of a list one per call, read byte by byte from a file or the standard input.
 * The constructor opens the stream, and Next reads until it has a path that is not empty. A null
 * m_stream means the end, whether opening failed, reading failed or the list ran out.
 */
#include "cli_path_list.h"

#include <cerrno>
#include <cstring>

#include "cli_platform.h"
#include "cli_report.h"
#include "quorvex_util/util_msg.h"

namespace {

void Report(qvx_CUtilMsgHandler *handler, const char *ident, const char *text, const std::string &where,
            const std::string &reason) {
  qvx_CliReportTo(handler, qvx_UtilMsgSevError, ident, text, where, reason);
}

// Reads without locking the stream for each byte, so no other thread may use it meanwhile.
int GetByte(std::FILE *stream) {
#if defined(_WIN32)
  return _getc_nolock(stream);
#else
  return getc_unlocked(stream);
#endif
}

}  // namespace

qvx_CCliPathList::qvx_CCliPathList(qvx_CUtilMsgHandler *handler, const std::string &file, bool nul)
    : m_handler(handler), m_name(file == "-" ? "<standard input>" : file), m_stream(nullptr), m_owned(false),
      m_end(nul ? '\0' : '\n') {
  if (file == "-") {
    m_stream = stdin;
    return;
  }
  m_stream = qvx_CliOpenRead(file);
  m_owned = m_stream != nullptr;
  if (!m_stream)
    Report(m_handler, "tools/qvx-ilk/walk/cli_path_list.cannot_open", "The list of paths cannot be opened: [1].",
           m_name, std::strerror(errno));
}

qvx_CCliPathList::~qvx_CCliPathList() {
  if (m_owned) std::fclose(m_stream);
}

bool qvx_CCliPathList::Next(std::string &path) {
  while (m_stream) {
    path.clear();
    // An int, so that the byte 0xFF stays distinct from EOF.
    int c;
    while ((c = GetByte(m_stream)) != EOF && c != static_cast<unsigned char>(m_end)) path += static_cast<char>(c);
    if (c == EOF && std::ferror(m_stream)) {
      Report(m_handler, "tools/qvx-ilk/walk/cli_path_list.cannot_read", "The list of paths cannot be read: [1].",
             m_name, std::strerror(errno));
      break;
    }
    if (m_end == '\n' && !path.empty() && path.back() == '\r') path.pop_back();
    if (!path.empty()) return true;
    if (c == EOF) break;
  }
  // Clearing both members makes later calls return false and keeps the destructor from closing the
  // stream again.
  if (m_owned && m_stream) std::fclose(m_stream);
  m_owned = false;
  m_stream = nullptr;
  return false;
}
