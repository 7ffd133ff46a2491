// Reports that cross threads. Host messages and handlers are used on the thread that made them,
// so a worker of the parallel detection holds what it would have shown as plain data
// (qvx_CCliHeldReport), and the thread that writes the output shows it there, in the files'
// order, through the program's own handler.
//
// qvx_CCliHoldingHandler: a handler that shows nothing and appends every report shown to it to
// the list it holds in (none: the report is dropped). Silenced reports never reach it (a silent
// evaluation keeps them, util_silent_msg_eval.h). Used on one thread.
//
//   handler->HoldIn(&job.reports);   ... work that reports ...   handler->HoldIn(nullptr);
//   for (const qvx_CCliHeldReport &report : job.reports) report.ReportTo(mainHandler);
#pragma once

#include <string>
#include <vector>

#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_msg_handler.h"

struct qvx_CCliHeldReport {
  int severity = 0;
  std::string ident;
  std::string text;
  std::vector<std::string> infos;

  static qvx_CCliHeldReport Of(int severity, const qvx_CUtilMsg &msg);
  qvx_CUtilMsg ToMsg() const;
  void ReportTo(qvx_CUtilMsgHandler *handler) const;
};

class qvx_CCliHoldingHandler : public qvx_CUtilMsgHandler {
 public:
  void HoldIn(std::vector<qvx_CCliHeldReport> *list) { m_list = list; }

 protected:
  void Show(int severity, const qvx_CUtilMsg &msg) override;

 private:
  std::vector<qvx_CCliHeldReport> *m_list = nullptr;
};
