/*
 * Formats report lines and writes them out: Line builds the text unlocked, and Raw alone takes the
 * mutex and flushes before the next line can start.
 */
#include "serve_log.h"

#include "quorvex_util/util_msg.h"

void qvx_CServeLog::Line(const std::string &where, const char *severity, const std::string &text,
                         const std::string &ident) {
  Raw((where.empty() ? std::string() : where + ": ") + severity + ": " + text + " [" + ident + "]");
}

void qvx_CServeLog::Raw(const std::string &line) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  qvx_UtilMsgWriteShown(m_to, line.data(), static_cast<int>(line.size()));
  std::fputc('\n', m_to);
  std::fflush(m_to);
}
