#include "serve/serve_log.h"

void qvx_CServeLog::Line(const std::string &where, const char *severity, const std::string &text,
                         const std::string &ident) {
  Raw((where.empty() ? std::string() : where + ": ") + severity + ": " + text + " [" + ident + "]");
}

void qvx_CServeLog::Raw(const std::string &line) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  std::fwrite(line.data(), 1, line.size(), m_to);
  std::fputc('\n', m_to);
  std::fflush(m_to);
}
