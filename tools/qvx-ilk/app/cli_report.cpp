/*
 * Builds a message with three infos and hands it to the handler; a fill left out is still added,
 * as an empty string.
 */
#include "cli_report.h"

namespace {

qvx_CUtilStr Whole(const std::string &text) { return qvx_CUtilStr(text.data(), static_cast<int>(text.size())); }

}  // namespace

qvx_CUtilMsg qvx_CliMsg(const char *ident, const char *text, const std::string &where, const std::string &fill1,
                        const std::string &fill2) {
  qvx_CUtilMsg msg(ident, text);
  // The order of these calls sets the numbers that the text refers to, so swapping two would swap
  // their places in every message.
  msg.AddInfo(Whole(where));
  msg.AddInfo(Whole(fill1));
  msg.AddInfo(Whole(fill2));
  return msg;
}

void qvx_CliReportTo(qvx_CUtilMsgHandler *handler, int severity, const char *ident, const char *text,
                     const std::string &where, const std::string &fill1, const std::string &fill2) {
  qvx_CUtilMsgHandler::ReportTo(handler, severity, qvx_CliMsg(ident, text, where, fill1, fill2));
}
