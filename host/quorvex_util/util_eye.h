// Eye references: weak links that learn when their target goes away.
//
// qvx_CUtilEyeBase: an observable object. It keeps its references in an intrusive list (no
// allocation). When it goes away it unlinks each reference first and then calls the reference's
// EyeNotifTargetGone, so a callback may detach other references freely. A class whose observers
// must see it whole calls EyeNotifAllTargetGone at the start of its own destructor; the base's
// destructor notifies whatever is left. EyeNotifDisconnect is called on the target when a
// reference detaches itself; the default does nothing.
//
// qvx_CUtilEyeRef: the reference. EyeAttachTo detaches from the old target first and does
// nothing for the target it already has; null detaches. A copied reference starts unattached.
//
//   struct EnvLink : qvx_CUtilEyeRef { void EyeNotifTargetGone() override { env = nullptr; } ... };
#pragma once

#include "quorvex_util/util_api.h"

class qvx_CUtilEyeRef;

class QVX_UTIL_API qvx_CUtilEyeBase {
 public:
  qvx_CUtilEyeBase() noexcept : m_firstRef(nullptr), m_dying(false) {}
  // Observers belong to an object, not to its value: copies start without any.
  qvx_CUtilEyeBase(const qvx_CUtilEyeBase &) noexcept : m_firstRef(nullptr), m_dying(false) {}
  qvx_CUtilEyeBase &operator=(const qvx_CUtilEyeBase &) noexcept { return *this; }
  virtual ~qvx_CUtilEyeBase();
  virtual void EyeNotifDisconnect(qvx_CUtilEyeRef *ref);

  int GetEyeRefCnt() const noexcept;

 protected:
  void EyeNotifAllTargetGone() noexcept;

 private:
  friend class qvx_CUtilEyeRef;
  qvx_CUtilEyeRef *m_firstRef;
  bool m_dying;
};

class QVX_UTIL_API qvx_CUtilEyeRef {
 public:
  qvx_CUtilEyeRef() noexcept : m_target(nullptr), m_prev(nullptr), m_next(nullptr) {}
  qvx_CUtilEyeRef(const qvx_CUtilEyeRef &) noexcept : m_target(nullptr), m_prev(nullptr), m_next(nullptr) {}
  qvx_CUtilEyeRef &operator=(const qvx_CUtilEyeRef &) noexcept { return *this; }
  virtual ~qvx_CUtilEyeRef();
  virtual void EyeNotifTargetGone();

  void EyeAttachTo(qvx_CUtilEyeBase *target) noexcept;
  void EyeDetach() noexcept;
  qvx_CUtilEyeBase *EyeGetTarget() const noexcept { return m_target; }

 private:
  friend class qvx_CUtilEyeBase;
  void Unlink() noexcept;

  qvx_CUtilEyeBase *m_target;
  qvx_CUtilEyeRef *m_prev;
  qvx_CUtilEyeRef *m_next;
};
