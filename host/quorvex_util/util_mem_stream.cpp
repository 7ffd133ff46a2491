/*
 * Keeps a stream's bytes in one growing buffer: writes append at its end while reads advance a
 * separate position from its start, so bytes written can later be read back through the same
 * object.
 */
#include "quorvex_util/util_mem_stream.h"

#include <cstring>
#include <new>

qvx_CUtilMemStream::qvx_CUtilMemStream(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &name, const char *data,
                                       int size)
    : qvx_CUtilStream(handler, name), m_readPos(0) {
  if (data && size > 0) m_bytes.Append(data, size);
}

qvx_CUtilMemStream::~qvx_CUtilMemStream() {}

int qvx_CUtilMemStream::Read(void *buf, int size) {
  if (IsFailed() || size <= 0) return 0;
  const int left = m_bytes.GetLen() - m_readPos;
  // With 10 bytes held and 7 already read, a request for 5 yields 3 and the next one yields 0.
  const int cnt = size < left ? size : left;
  if (cnt > 0) std::memcpy(buf, m_bytes.GetData() + m_readPos, static_cast<std::size_t>(cnt));
  m_readPos += cnt;
  return cnt;
}

bool qvx_CUtilMemStream::Write(const void *buf, int size) {
  if (IsFailed()) return false;
  if (size <= 0) return true;
  try {
    m_bytes.Append(static_cast<const char *>(buf), size);
  } catch (const std::bad_alloc &) {
    SetFailed();
    throw;
  }
  return true;
}

const char *qvx_CUtilMemStream::GetMemContent(int *size) {
  if (size) *size = m_bytes.GetLen();
  return m_bytes.GetLen() ? m_bytes.GetData() : "";
}
