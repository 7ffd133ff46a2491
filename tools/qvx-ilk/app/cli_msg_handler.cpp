/*
 * Redraws one terminal line in place for progress and puts the user's path into reports before the
 * base handler gets them. ShowProgress and ClearProgress share m_progressLen, the length now
 * drawn, and Show clears by it before each report.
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

qvx_CCliMsgHandler::~qvx_CCliMsgHandler() { ClearProgress(); }

void qvx_CCliMsgHandler::ShowProgress(const std::string &text) {
  if (!m_progressAllowed) return;
  // Blanks over what the longer line before left, then back to the start of the line.
  const std::size_t pad = m_progressLen > text.size() ? m_progressLen - text.size() : 0;
  // The empty string padded to width pad prints that many blanks: 7 bytes of text over a line of
  // 10 get 3. Lengths count bytes, not columns.
  std::fprintf(stderr, "\r%s%*s\r", text.c_str(), static_cast<int>(pad), "");
  std::fflush(stderr);
  m_progressLen = text.size();
}

void qvx_CCliMsgHandler::ClearProgress() {
  if (m_progressLen == 0) return;
  std::fprintf(stderr, "\r%*s\r", static_cast<int>(m_progressLen), "");
  std::fflush(stderr);
  m_progressLen = 0;
}

void qvx_CCliMsgHandler::SetPathAlias(const std::string &rel, const std::string &shown) {
  m_aliasRel = rel;
  m_aliasShown = shown;
}

void qvx_CCliMsgHandler::Show(int severity, const qvx_CUtilMsg &msg) {
  ClearProgress();
  if (m_aliasRel.empty()) return qvx_CEditorMsgHandler::Show(severity, msg);
  qvx_CUtilMsg shown(msg.m_ident.GetStr(), msg.m_text.GetStr());
  for (int i = 0; i < msg.GetInfoCnt(); ++i) {
    const std::string info(msg.GetInfo(i).GetStr(), static_cast<std::size_t>(msg.GetInfo(i).GetLen()));
    // An info matches only as the whole path, or, for info 0, as the path followed by ':' and a
    // position. With "a/b.x" shown as "../b.x", "a/b.x:7:3" becomes "../b.x:7:3", while "a/b.xy"
    // stays as it is.
    const bool at = info.compare(0, m_aliasRel.size(), m_aliasRel) == 0 &&
                    (info.size() == m_aliasRel.size() || (i == 0 && info[m_aliasRel.size()] == ':'));
    shown.AddInfo((at ? m_aliasShown + info.substr(m_aliasRel.size()) : info).c_str());
  }
  qvx_CEditorMsgHandler::Show(severity, shown);
}
