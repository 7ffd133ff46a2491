// qvx_CUtilStream: a counted byte stream with a failed state.
//
// A stream is made with the handler that its failures are reported to (null allowed: such
// reports are printed, see qvx_CUtilMsgHandler::ReportTo) and a name that locates it in reports,
// usually its file path. Any read or write error puts it into the failed state, and so does any
// error that a writer (qvx_CUtilSnkWork::WriteStream, qvx_CUtilStreamWork::CopyComplete) meets
// while it writes into it: a destination in the failed state discards everything at Close.
// Once failed, a stream stays failed; reads answer 0 and writes false.
//
// Close ends the stream's work (a destination commits there) and answers whether everything
// the stream did succeeded; a second Close does nothing and answers the same. Destroying a
// stream that was not closed gives up its work (a destination keeps the old file).
//
// GetMemContent answers the whole content when the stream holds it in memory (a cached file, a
// memory stream), so that readers parse it in place; null otherwise.
#pragma once

#include "quorvex_util/util_api.h"
#include "quorvex_util/util_msg_handler.h"
#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_str.h"

class QVX_UTIL_API qvx_CUtilStream : public qvx_CUtilPtrBase {
 public:
  qvx_CUtilStream(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &name);
  ~qvx_CUtilStream() override;

  // Reads up to size bytes into buf; answers how many were read, fewer than size only at the
  // end of the stream or on a failure (reported; the stream is then failed). The base cannot
  // be read: it reports that and fails.
  virtual int Read(void *buf, int size);
  // Writes size bytes; answers false on a failure (reported; the stream is then failed). The
  // base cannot be written: it reports that and fails.
  virtual bool Write(const void *buf, int size);
  virtual bool Close();
  virtual const char *GetMemContent(int *size);

  bool IsFailed() const noexcept { return m_failed; }
  // Puts the stream into the failed state; it stays there.
  void SetFailed() noexcept { m_failed = true; }
  const qvx_CUtilStr &GetName() const noexcept { return m_name; }
  qvx_CUtilMsgHandler *GetMsgHandler() const noexcept { return m_handler.Get(); }

 private:
  qvx_CUtilPtr<qvx_CUtilMsgHandler> m_handler;
  qvx_CUtilStr m_name;
  bool m_failed;
};
