/*
 * Takes each report through the same steps whether or not there is a handler: count it, let the
 * thread's tap copy it, offer it to the silencing object, and show it only if that did not take
 * it.
 */
#include "quorvex_util/util_msg_handler.h"

#include "quorvex_util/util_msg_tap.h"
#include "quorvex_util/util_silent_msg_eval.h"

namespace {
// Reports made on each thread; wraps around, which a comparison of two counts survives.
thread_local unsigned t_reportCnt = 0;
}  // namespace

qvx_CUtilMsgHandler::qvx_CUtilMsgHandler() {}

qvx_CUtilMsgHandler::~qvx_CUtilMsgHandler() {}

void qvx_CUtilMsgHandler::Report(int severity, const qvx_CUtilMsg &msg) {
  ++t_reportCnt;
  // The tap comes before the silencing check, whose early return would otherwise keep silenced
  // reports from it.
  qvx_CUtilMsgTap::HearOnThread(severity, msg);
  if (qvx_CUtilSilentMsgEval::RecordOnThread(severity, msg)) return;
  Show(severity, msg);
}

void qvx_CUtilMsgHandler::ReportTo(qvx_CUtilMsgHandler *handler, int severity, const qvx_CUtilMsg &msg) {
  if (handler) {
    // Report does its own counting and tapping, so the steps below must not run as well.
    handler->Report(severity, msg);
    return;
  }
  ++t_reportCnt;
  qvx_CUtilMsgTap::HearOnThread(severity, msg);
  if (qvx_CUtilSilentMsgEval::RecordOnThread(severity, msg)) return;
  qvx_UtilMsgPrint(stderr, severity, msg);
}

unsigned qvx_CUtilMsgHandler::GetThreadReportCnt() noexcept { return t_reportCnt; }

void qvx_CUtilMsgHandler::Show(int severity, const qvx_CUtilMsg &msg) {
  qvx_UtilMsgPrint(stderr, severity, msg);
}

void qvx_UtilMsgPrint(std::FILE *stream, int severity, const qvx_CUtilMsg &msg) {
  msg.PrintReport(stream, severity);
  // PrintReport leaves out the line end, so it is added here.
  std::fputc('\n', stream);
  std::fflush(stream);
}
