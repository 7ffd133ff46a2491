/*
 * Keeps a chain of taps per thread, each remembering the one it displaced, so they must be
 * destroyed in reverse order on the thread that made them.
 */
#include "quorvex_util/util_msg_tap.h"

#include "quorvex_sys/sys_assert.h"

namespace {
thread_local qvx_CUtilMsgTap *t_tap = nullptr;
}  // namespace

qvx_CUtilMsgTap::qvx_CUtilMsgTap(qvx_CUtilArray<Heard> &into) noexcept
    : m_outer(t_tap), m_into(into), m_complete(true) {
  t_tap = this;
}

qvx_CUtilMsgTap::~qvx_CUtilMsgTap() {
  QVX_ASSERT(t_tap == this);
  t_tap = m_outer;
}

void qvx_CUtilMsgTap::HearOnThread(int severity, const qvx_CUtilMsg &msg) noexcept {
  qvx_CUtilMsgTap *tap = t_tap;
  if (!tap || !tap->m_complete) return;
  try {
    Heard heard;
    heard.severity = severity;
    heard.msg = msg;
    tap->m_into.InsertBack(heard);
  } catch (...) {
    // From here on the tap ignores reports, so nothing is appended after the gap.
    tap->m_complete = false;
  }
}
