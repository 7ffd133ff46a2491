#include "quorvex_util/util_silent_msg_eval.h"

#include "quorvex_sys/sys_assert.h"

namespace {
// The innermost evaluator of each thread: the one piece of per-thread state, defined here once.
thread_local qvx_CUtilSilentMsgEval *t_innermost = nullptr;
}  // namespace

qvx_CUtilSilentMsgEval::qvx_CUtilSilentMsgEval(qvx_CUtilMsgHandler *handler) noexcept
    : m_outer(t_innermost), m_handler(handler), m_reportCnt(0), m_worst(-1) {
  t_innermost = this;
}

qvx_CUtilSilentMsgEval::~qvx_CUtilSilentMsgEval() {
  QVX_ASSERT(t_innermost == this);
  t_innermost = m_outer;
}

bool qvx_CUtilSilentMsgEval::RecordOnThread(int severity) noexcept {
  qvx_CUtilSilentMsgEval *eval = t_innermost;
  if (!eval) return false;
  ++eval->m_reportCnt;
  if (severity > eval->m_worst) eval->m_worst = severity;
  return true;
}
