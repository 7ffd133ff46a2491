/*
 * Keeps the doubly linked list that ties references to their target. Attaching pushes at the head,
 * and detaching unlinks before it tells the target.
 */
#include "quorvex_util/util_eye.h"

#include "quorvex_sys/sys_assert.h"

qvx_CUtilEyeBase::~qvx_CUtilEyeBase() {
  // Set before the callbacks run, so that one which attaches again trips the assertion in
  // EyeAttachTo.
  m_dying = true;
  EyeNotifAllTargetGone();
}

void qvx_CUtilEyeBase::EyeNotifDisconnect(qvx_CUtilEyeRef *) {}

int qvx_CUtilEyeBase::GetEyeRefCnt() const noexcept {
  int cnt = 0;
  for (const qvx_CUtilEyeRef *ref = m_firstRef; ref; ref = ref->m_next) ++cnt;
  return cnt;
}

void qvx_CUtilEyeBase::EyeNotifAllTargetGone() noexcept {
  // Starts from the head each time, because a callback may have unlinked the next reference.
  while (qvx_CUtilEyeRef *ref = m_firstRef) {
    ref->Unlink();
    ref->EyeNotifTargetGone();
  }
}

qvx_CUtilEyeRef::~qvx_CUtilEyeRef() { EyeDetach(); }

void qvx_CUtilEyeRef::EyeNotifTargetGone() {}

void qvx_CUtilEyeRef::EyeAttachTo(qvx_CUtilEyeBase *target) noexcept {
  if (target == m_target) return;
  EyeDetach();
  if (!target) return;
  // Attaching to an object that is being destroyed would leave a dangling link.
  QVX_ASSERT(!target->m_dying);
  m_target = target;
  m_prev = nullptr;
  m_next = target->m_firstRef;
  if (m_next) m_next->m_prev = this;
  target->m_firstRef = this;
}

void qvx_CUtilEyeRef::EyeDetach() noexcept {
  // Kept in a local, since Unlink clears m_target.
  qvx_CUtilEyeBase *target = m_target;
  if (!target) return;
  Unlink();
  target->EyeNotifDisconnect(this);
}

void qvx_CUtilEyeRef::Unlink() noexcept {
  if (m_prev)
    m_prev->m_next = m_next;
  else if (m_target)
    m_target->m_firstRef = m_next;
  if (m_next) m_next->m_prev = m_prev;
  m_target = nullptr;
  m_prev = nullptr;
  m_next = nullptr;
}
