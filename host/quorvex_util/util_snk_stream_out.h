// qvx_CUtilSnkStreamOut: the buffer that the snk writers write through, so that a document goes
// to its stream in pieces of about 64 KiB instead of one call per token. Internal to
// quorvex_util. Once a write fails (the stream reports it and fails itself), everything after
// is dropped.
#pragma once

#include "quorvex_util/util_str_buf.h"

class qvx_CUtilMsgHandler;
class qvx_CUtilStr;
class qvx_CUtilStream;

class qvx_CUtilSnkStreamOut {
 public:
  explicit qvx_CUtilSnkStreamOut(qvx_CUtilStream *stream) noexcept : m_stream(stream), m_failed(false) {}
  qvx_CUtilSnkStreamOut(const qvx_CUtilSnkStreamOut &) = delete;
  qvx_CUtilSnkStreamOut &operator=(const qvx_CUtilSnkStreamOut &) = delete;

  void Append(const char *text, int len) {
    m_buf.Append(text, len);
    if (m_buf.GetLen() >= kFlushAt) Flush();
  }
  void Append(char c) {
    m_buf.Append(c);
    if (m_buf.GetLen() >= kFlushAt) Flush();
  }
  // Writes what is buffered; false once a write has failed.
  bool Flush();
  bool IsFailed() const noexcept { return m_failed; }
  // A document that cannot be written: reports the error ident (infos: the destination's info,
  // then what) to handler and fails the stream, so that its destination keeps nothing. Answers
  // false.
  bool Fail(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, const char *ident, const char *text,
            const qvx_CUtilStr &what);

 private:
  enum { kFlushAt = 64 * 1024 };

  qvx_CUtilStream *m_stream;
  qvx_CUtilStrBuf m_buf;
  bool m_failed;
};
