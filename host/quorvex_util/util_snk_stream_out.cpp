/*
 * Hands the gathered text to the stream in one write and remembers a failed write for good; Fail
 * reports a document that cannot be written.
 */
#include "quorvex_util/util_snk_stream_out.h"

#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_msg_handler.h"
#include "quorvex_util/util_stream.h"

bool qvx_CUtilSnkStreamOut::Flush() {
  if (!m_failed && m_buf.GetLen() > 0 && !m_stream->Write(m_buf.GetData(), m_buf.GetLen())) m_failed = true;
  // Cleared even after a failure, so that dropped output does not pile up in memory.
  m_buf.Clear();
  return !m_failed;
}

bool qvx_CUtilSnkStreamOut::Fail(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, const char *ident,
                                 const char *text, const qvx_CUtilStr &what) {
  qvx_CUtilMsg msg(ident, text);
  msg.AddInfo(info);
  msg.AddInfo(what);
  qvx_CUtilMsgHandler::ReportTo(handler, qvx_UtilMsgSevError, msg);
  m_stream->SetFailed();
  return false;
}
