/*
 * Keeps a single progress line on the terminal by overwriting it in place, with m_progressLen as
 * the record of how much must be blanked before anything else is printed.
 */
#include "cli_msg_handler.h"

#if defined(_WIN32)
#  include <io.h>
#else
#  include <unistd.h>
#endif

namespace {

bool IsTerminal(std::FILE *stream) {
#if defined(_WIN32)
  return _isatty(_fileno(stream)) != 0;
#else
  return isatty(fileno(stream)) != 0;
#endif
}

}  // namespace

qvx_CCliMsgHandler::qvx_CCliMsgHandler(std::FILE *printTo)
    : qvx_CEditorMsgHandler(printTo), m_progressAllowed(printTo == stderr && IsTerminal(stderr) && !IsTerminal(stdout)), m_progressLen(0) {}

// Leaves no stale progress line behind when the handler goes away.
qvx_CCliMsgHandler::~qvx_CCliMsgHandler() { ClearProgress(); }

void qvx_CCliMsgHandler::ShowProgress(const std::string &text) {
  if (!m_progressAllowed) return;
  // Blanks over what the longer line before left, then back to the start of the line.
  const std::size_t pad = m_progressLen > text.size() ? m_progressLen - text.size() : 0;
  std::fprintf(stderr, "\r%s%*s\r", text.c_str(), static_cast<int>(pad), "");
  std::fflush(stderr);
  // The length without the blanks: after 20 characters, a text of 17 is padded by 3 and 17 is
  // kept.
  m_progressLen = text.size();
}

void qvx_CCliMsgHandler::ClearProgress() {
  if (m_progressLen == 0) return;
  std::fprintf(stderr, "\r%*s\r", static_cast<int>(m_progressLen), "");
  std::fflush(stderr);
  m_progressLen = 0;
}

void qvx_CCliMsgHandler::Show(int severity, const qvx_CUtilMsg &msg) {
  ClearProgress();
  qvx_CEditorMsgHandler::Show(severity, msg);
}
