/*
 * Copies a message into plain strings and builds a new message from them, so that a report can
 * wait in a list between threads.
 */
#include "detect/cli_held_report.h"

#include "cli_context.h"

qvx_CCliHeldReport qvx_CCliHeldReport::Of(int severity, const qvx_CUtilMsg &msg) {
  qvx_CCliHeldReport held;
  held.severity = severity;
  held.ident = qvx_CliStdOf(msg.m_ident);
  held.text = qvx_CliStdOf(msg.m_text);
  // The infos keep their order, since a text refers to them by place, as in "[1]".
  for (int i = 0; i < msg.GetInfoCnt(); ++i) held.infos.push_back(qvx_CliStdOf(msg.GetInfo(i)));
  return held;
}

qvx_CUtilMsg qvx_CCliHeldReport::ToMsg() const {
  qvx_CUtilMsg msg;
  msg.m_ident = qvx_CliStrOf(ident);
  msg.m_text = qvx_CliStrOf(text);
  for (const std::string &info : infos) msg.AddInfo(qvx_CliStrOf(info));
  return msg;
}

void qvx_CCliHeldReport::ReportTo(qvx_CUtilMsgHandler *handler) const {
  // The message is built anew on each call, so the held report stays unchanged.
  qvx_CUtilMsgHandler::ReportTo(handler, severity, ToMsg());
}

void qvx_CCliHoldingHandler::Show(int severity, const qvx_CUtilMsg &msg) {
  if (m_list) m_list->push_back(qvx_CCliHeldReport::Of(severity, msg));
}
