// qvx_CUtilSilentMsgEval: a scope object that silences the thread's reports while it lives and
// evaluates them instead. Every report made on the thread, through any handler or none, is
// recorded by the innermost evaluator and shown to nobody; WasError() then tells whether one of
// them was an error or worse. Evaluators nest and must be destroyed in the reverse order of
// their construction (they are scope objects). The handler it is built over is kept alive with
// a counted reference for as long as the evaluator lives; it may be null.
//
//   qvx_CUtilSilentMsgEval eval(freshHandler);
//   ... read a file that may be broken ...
//   if (eval.WasError()) return nullptr;
#pragma once

#include "quorvex_util/util_api.h"
#include "quorvex_util/util_msg_handler.h"
#include "quorvex_util/util_ptr.h"

class QVX_UTIL_API qvx_CUtilSilentMsgEval {
 public:
  explicit qvx_CUtilSilentMsgEval(qvx_CUtilMsgHandler *handler) noexcept;
  ~qvx_CUtilSilentMsgEval();
  qvx_CUtilSilentMsgEval(const qvx_CUtilSilentMsgEval &) = delete;
  qvx_CUtilSilentMsgEval &operator=(const qvx_CUtilSilentMsgEval &) = delete;

  bool WasError() const noexcept { return m_worst >= qvx_UtilMsgSevError; }
  int GetReportCnt() const noexcept { return m_reportCnt; }
  // The highest severity recorded, or -1 when nothing was reported.
  int GetWorstSeverity() const noexcept { return m_worst; }

  // Records a report on the innermost evaluator of this thread; false when none lives.
  static bool RecordOnThread(int severity) noexcept;

 private:
  qvx_CUtilSilentMsgEval *m_outer;
  qvx_CUtilPtr<qvx_CUtilMsgHandler> m_handler;
  int m_reportCnt;
  int m_worst;
};
