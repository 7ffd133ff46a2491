// qvx_CUtilMsgHandler: where reports go. A counted object; the default shows each report in the
// compiler form ("FILE:LINE:COLUMN: error: TEXT [IDENT]") on the error stream. Hosts derive
// from it and override Show to collect or display reports.
//
// Report first offers the report to the innermost qvx_CUtilSilentMsgEval alive on this thread:
// while one lives, every report on the thread, through any handler or none, is recorded there
// and shown to nobody. ReportTo does the same for a handler that may be null: a null handler's
// report is printed to the error stream in the same form, never thrown, so that work goes on.
//
// GetThreadReportCnt counts the reports made on the calling thread, through any handler or
// none, silenced ones included: comparing two counts tells whether a call reported anything.
//
//   qvx_CUtilMsgHandler::ReportTo(env->GetMsgHandler(), qvx_UtilMsgSevError, msg);
#pragma once

#include <cstdio>

#include "quorvex_util/util_api.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_ptr.h"

class QVX_UTIL_API qvx_CUtilMsgHandler : public qvx_CUtilPtrBase {
 public:
  qvx_CUtilMsgHandler();
  ~qvx_CUtilMsgHandler() override;

  void Report(int severity, const qvx_CUtilMsg &msg);
  static void ReportTo(qvx_CUtilMsgHandler *handler, int severity, const qvx_CUtilMsg &msg);
  static unsigned GetThreadReportCnt() noexcept;

 protected:
  virtual void Show(int severity, const qvx_CUtilMsg &msg);
};

// Writes msg in the compiler form, one line, to stream; allocates nothing, so a report is
// printed also when memory has run out.
QVX_UTIL_API void qvx_UtilMsgPrint(std::FILE *stream, int severity, const qvx_CUtilMsg &msg);
