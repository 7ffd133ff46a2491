#include "quorvex_util/util_silent_msg_eval.h"

#include "quorvex_sys/sys_assert.h"

namespace {
// The innermost evaluator and keeper of each thread: the per-thread state, defined here once.
thread_local qvx_CUtilSilentMsgEval *t_innermost = nullptr;
thread_local qvx_CUtilSilencedKeeper *t_keeper = nullptr;
}  // namespace

qvx_CUtilSilentMsgEval::qvx_CUtilSilentMsgEval(qvx_CUtilMsgHandler *handler) noexcept
    : m_outer(t_innermost), m_handler(handler), m_reportCnt(0), m_worst(-1) {
  t_innermost = this;
}

qvx_CUtilSilentMsgEval::~qvx_CUtilSilentMsgEval() {
  QVX_ASSERT(t_innermost == this);
  t_innermost = m_outer;
}

bool qvx_CUtilSilentMsgEval::RecordOnThread(int severity, const qvx_CUtilMsg &msg) noexcept {
  qvx_CUtilSilentMsgEval *eval = t_innermost;
  if (!eval) return false;
  ++eval->m_reportCnt;
  if (severity > eval->m_worst) eval->m_worst = severity;
  qvx_CUtilSilencedKeeper *keeper = t_keeper;
  if (keeper && severity >= qvx_UtilMsgSevError && !keeper->HasKept() && eval != keeper->m_evalBefore)
    keeper->Keep(severity, msg);
  return true;
}

qvx_CUtilSilencedKeeper::qvx_CUtilSilencedKeeper() noexcept
    : m_outer(t_keeper), m_evalBefore(t_innermost), m_severity(-1) {
  t_keeper = this;
}

qvx_CUtilSilencedKeeper::~qvx_CUtilSilencedKeeper() {
  QVX_ASSERT(t_keeper == this);
  t_keeper = m_outer;
}

void qvx_CUtilSilencedKeeper::Keep(int severity, const qvx_CUtilMsg &msg) noexcept {
  m_severity = severity;
  try {
    m_msg = msg;
  } catch (...) {
    // Out of memory: the error is still known to have happened, without its words.
    m_msg = qvx_CUtilMsg();
  }
}
