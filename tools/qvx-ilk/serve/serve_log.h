// The server's log: one line per event on the error stream, in the compiler form that every
// report of the program has ("WHERE: SEVERITY: TEXT [IDENT]"), written whole under a lock so that
// lines from the request threads, the watcher and the session's thread never mix. A line's control
// characters are written as escapes, as a printed report's are (util_msg.h): one event, one line.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

class qvx_CServeLog {
 public:
  explicit qvx_CServeLog(std::FILE *to = stderr) : m_to(to) {}
  // where: a peer address or a path; severity: "note", "warning", "error".
  void Line(const std::string &where, const char *severity, const std::string &text, const std::string &ident);
  // A line as it is (the address at start, a report already formatted), its controls escaped.
  void Raw(const std::string &line);

 private:
  std::FILE *m_to;
  std::mutex m_mutex;
};
