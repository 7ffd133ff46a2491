// qvx_CUtilMsgTap: while it lives, a copy of every report made on its thread (through any
// handler or none, silenced or not) is appended to the list it was given, in order. Internal to
// quorvex_util: the read cache (util_file_read_cache.h) taps the reading of a document, so that
// a later read served from the cache reports exactly what the first one did.
//
// Taps nest; only the innermost hears. A copy that cannot be made for want of memory leaves the
// tap incomplete: what it kept must then not stand for the whole.
//
//   qvx_CUtilArray<qvx_CUtilMsgTap::Heard> heard;
//   { qvx_CUtilMsgTap tap(heard); ... read ...; if (!tap.IsComplete()) ... }
#pragma once

#include "quorvex_util/util_msg.h"
#include "util/cont/util_array.h"

class qvx_CUtilMsgTap {
 public:
  struct Heard {
    int severity = 0;
    qvx_CUtilMsg msg;
  };

  explicit qvx_CUtilMsgTap(qvx_CUtilArray<Heard> &into) noexcept;
  ~qvx_CUtilMsgTap();
  qvx_CUtilMsgTap(const qvx_CUtilMsgTap &) = delete;
  qvx_CUtilMsgTap &operator=(const qvx_CUtilMsgTap &) = delete;

  bool IsComplete() const noexcept { return m_complete; }

  // Called by the handlers for every report made on the thread.
  static void HearOnThread(int severity, const qvx_CUtilMsg &msg) noexcept;

 private:
  qvx_CUtilMsgTap *m_outer;
  qvx_CUtilArray<Heard> &m_into;
  bool m_complete;
};
