/*
 * Supplies the defaults a stream type overrides: reading and writing report an error and fail the
 * stream, and no content is held in memory.
 */
#include "quorvex_util/util_stream.h"

#include "quorvex_util/util_msg.h"

namespace {

void ReportUnsupported(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &name, const char *what) {
  qvx_CUtilMsg msg("util/stream/util_stream.unsupported", "The stream cannot be [1].");
  msg.AddInfo(name);
  msg.AddInfo(what);
  qvx_CUtilMsgHandler::ReportTo(handler, qvx_UtilMsgSevError, msg);
}

}  // namespace

qvx_CUtilStream::qvx_CUtilStream(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &name)
    : m_handler(handler), m_name(name), m_failed(false) {}

qvx_CUtilStream::~qvx_CUtilStream() {}

int qvx_CUtilStream::Read(void *, int) {
  ReportUnsupported(GetMsgHandler(), m_name, "read");
  // The 0 returned below looks like the end of the stream; the failed state lets callers tell the
  // two apart.
  SetFailed();
  return 0;
}

bool qvx_CUtilStream::Write(const void *, int) {
  ReportUnsupported(GetMsgHandler(), m_name, "written");
  SetFailed();
  return false;
}

bool qvx_CUtilStream::Close() { return !m_failed; }

// A null answer sends readers to their Read loop.
const char *qvx_CUtilStream::GetMemContent(int *size) {
  if (size) *size = 0;
  return nullptr;
}
