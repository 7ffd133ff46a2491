#include "cli_out.h"

#include <cerrno>
#include <cstring>

#include "cli_report.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_msg_handler.h"

namespace {
// The reason of the first failed write to the standard output, for the report at the end.
int s_stdoutErrno = 0;
// Whether a command has told of the failure already.
bool s_told = false;
}  // namespace

bool qvx_CCliOut::Write(const std::string &text) {
  if (m_errno != 0) return false;
  errno = 0;
  const bool failed = std::fwrite(text.data(), 1, text.size(), m_stream) != text.size() ||
                      (m_flushEach && std::fflush(m_stream) != 0) || std::ferror(m_stream);
  return failed ? NoteFailure() : true;
}

bool qvx_CCliOut::Flush() {
  if (m_errno != 0) return false;
  errno = 0;
  return std::fflush(m_stream) != 0 || std::ferror(m_stream) ? NoteFailure() : true;
}

bool qvx_CCliOut::NoteFailure() {
  m_errno = errno != 0 ? errno : EIO;
  if (m_stream == stdout && s_stdoutErrno == 0) s_stdoutErrno = m_errno;
  return false;
}

bool qvx_CliFinishOutput() {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  if (flushed && !std::ferror(stdout)) return true;
  if (s_told) return false;
  const int err = s_stdoutErrno != 0 ? s_stdoutErrno : errno;
  // Another writer (cat's) may have met the failure first and taken its reason with it; the
  // report goes straight to the error stream: check's handler prints to the output that just failed.
  qvx_UtilMsgPrint(stderr, qvx_UtilMsgSevError,
                   qvx_CliMsg("tools/qvx-ilk/output/cli_out.failed", "The output cannot be written: [1].",
                              "<standard output>", err != 0 ? std::strerror(err) : "a write to it failed"));
  return false;
}

void qvx_CliOutputFailureTold() { s_told = true; }
