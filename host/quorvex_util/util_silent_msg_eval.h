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
//
// qvx_CUtilSilencedKeeper: the host's side of silent evaluation. A module evaluates silently
// (a file that does not read is quietly not its kind), but the host that asked may want to tell
// its user why. While a keeper lives, it keeps a copy of the first error or worse that an
// evaluator made after it silences on the same thread. It silences nothing itself: reports made
// outside such an evaluator reach their handlers as before. It shows nothing either; the host
// shows what it kept once the call that evaluated has returned, so that nothing is shown while
// an evaluator lives. Keepers nest like evaluators; the innermost keeps.
//
//   qvx_CUtilSilencedKeeper keeper;
//   answer = ilk->DetectByPath(path);
//   if (!answer && keeper.HasKept()) ... show keeper.GetMsg() ...
#pragma once

#include "quorvex_util/util_api.h"
#include "quorvex_util/util_msg.h"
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

  // Records a report on the innermost evaluator of this thread, and offers it to the innermost
  // keeper; false when no evaluator lives (the report is then to be shown).
  static bool RecordOnThread(int severity, const qvx_CUtilMsg &msg) noexcept;

 private:
  qvx_CUtilSilentMsgEval *m_outer;
  qvx_CUtilPtr<qvx_CUtilMsgHandler> m_handler;
  int m_reportCnt;
  int m_worst;
};

class QVX_UTIL_API qvx_CUtilSilencedKeeper {
 public:
  qvx_CUtilSilencedKeeper() noexcept;
  ~qvx_CUtilSilencedKeeper();
  qvx_CUtilSilencedKeeper(const qvx_CUtilSilencedKeeper &) = delete;
  qvx_CUtilSilencedKeeper &operator=(const qvx_CUtilSilencedKeeper &) = delete;

  // Whether an error was silenced while the keeper lived (also when its copy could not be made
  // for want of memory: GetMsg is then an empty message).
  bool HasKept() const noexcept { return m_severity >= 0; }
  int GetSeverity() const noexcept { return m_severity; }
  const qvx_CUtilMsg &GetMsg() const noexcept { return m_msg; }

 private:
  friend class qvx_CUtilSilentMsgEval;
  void Keep(int severity, const qvx_CUtilMsg &msg) noexcept;

  qvx_CUtilSilencedKeeper *m_outer;
  // The innermost evaluator when the keeper was made: only those made later are heard.
  const qvx_CUtilSilentMsgEval *m_evalBefore;
  int m_severity;
  qvx_CUtilMsg m_msg;
};
