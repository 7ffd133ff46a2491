#include "parallel/cli_held_report.h"

namespace {

std::string StdOf(const qvx_CUtilStr &str) { return std::string(str.GetStr(), static_cast<std::size_t>(str.GetLen())); }

qvx_CUtilStr StrOf(const std::string &str) { return qvx_CUtilStr(str.data(), static_cast<int>(str.size())); }

}  // namespace

qvx_CCliHeldReport qvx_CCliHeldReport::Of(int severity, const qvx_CUtilMsg &msg) {
  qvx_CCliHeldReport held;
  held.severity = severity;
  held.ident = StdOf(msg.m_ident);
  held.text = StdOf(msg.m_text);
  for (int i = 0; i < msg.GetInfoCnt(); ++i) held.infos.push_back(StdOf(msg.GetInfo(i)));
  return held;
}

qvx_CUtilMsg qvx_CCliHeldReport::ToMsg() const {
  qvx_CUtilMsg msg;
  msg.m_ident = StrOf(ident);
  msg.m_text = StrOf(text);
  for (const std::string &info : infos) msg.AddInfo(StrOf(info));
  return msg;
}

void qvx_CCliHeldReport::ReportTo(qvx_CUtilMsgHandler *handler) const {
  qvx_CUtilMsgHandler::ReportTo(handler, severity, ToMsg());
}

void qvx_CCliHoldingHandler::Show(int severity, const qvx_CUtilMsg &msg) {
  // Appending keeps the order of showing; the list stays the caller's and must outlive the
  // holding.
  if (m_list) m_list->push_back(qvx_CCliHeldReport::Of(severity, msg));
}
