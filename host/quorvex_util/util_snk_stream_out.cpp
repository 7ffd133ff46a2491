#include "quorvex_util/util_snk_stream_out.h"

#include "quorvex_util/util_stream.h"

bool qvx_CUtilSnkStreamOut::Flush() {
  if (!m_failed && m_buf.GetLen() > 0 && !m_stream->Write(m_buf.GetData(), m_buf.GetLen())) m_failed = true;
  m_buf.Clear();
  return !m_failed;
}
