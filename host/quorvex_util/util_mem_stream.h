// qvx_CUtilMemStream: a stream over bytes in memory, readable from the start and writable at the
// end; for tests and for hosts that hold documents in memory.
#pragma once

#include "quorvex_util/util_api.h"
#include "quorvex_util/util_stream.h"
#include "quorvex_util/util_str_buf.h"

class QVX_UTIL_API qvx_CUtilMemStream : public qvx_CUtilStream {
 public:
  // Starts with size bytes copied from data (none when data is null).
  qvx_CUtilMemStream(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &name, const char *data = nullptr,
                     int size = 0);
  ~qvx_CUtilMemStream() override;

  int Read(void *buf, int size) override;
  bool Write(const void *buf, int size) override;
  const char *GetMemContent(int *size) override;

  const char *GetData() const noexcept { return m_bytes.GetData(); }
  int GetSize() const noexcept { return m_bytes.GetLen(); }

 private:
  qvx_CUtilStrBuf m_bytes;
  int m_readPos;
};
