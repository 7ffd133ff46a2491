// Condition evaluation of the snk ilk, and the validation of its template chunk.

#include "gui/stdilk/gui_stdilk_sndkind.h"

#include "quorvex_gui_interf/gui_interf_env.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_msg_handler.h"
#include "quorvex_util/util_snk_access.h"
#include "quorvex_util/util_wildcard.h"

namespace {

// One count check of a record: a count of 0 or more demands values of that kind only, exactly
// that many of them. A missing field holds zero values of every kind.
struct CountCheck {
  std::int32_t expected;
  bool (*isOnly)(qvx_CUtilSnkField *);
  int (qvx_CUtilSnkField::*found)() const noexcept;
  const qvx_CUtilStr *info;
};

bool CountHolds(const CountCheck &check, qvx_CUtilSnkField *field) {
  if (!field) return check.expected == 0;
  return check.isOnly(field) && (field->*check.found)() == check.expected;
}

}  // namespace

bool qvx_CGuiStdIlkSnk::CheckCondArray(qvx_CUtilSnkChunk *chunk, qvx_CUtilStr &info) {
  const int cnt = m_condArray.GetCnt();
  for (int i = 0; i < cnt; ++i) {
    const qvx_CGuiStdIlkSnkCond cond = m_condArray[i];
    const qvx_CUtilPtr<qvx_CUtilSnkField> fieldRef = qvx_CUtilSnkAccessTree::AccessFieldVal(
        m_part.GetMsgHandler(), m_part.GetInfo(), chunk, cond.m_fieldPath, false, false);
    qvx_CUtilSnkField *field = fieldRef.Get();

    // In this order: int, float, string count, chunk; the first that fails decides the info.
    const CountCheck checks[] = {
        {cond.m_intCnt, qvx_CUtilSnkAccess::IsOnlyInt, &qvx_CUtilSnkField::GetIntCnt, &cond.m_intCntInfo},
        {cond.m_floatCnt, qvx_CUtilSnkAccess::IsOnlyFloat, &qvx_CUtilSnkField::GetFloatCnt, &cond.m_floatCntInfo},
        {cond.m_strCnt, qvx_CUtilSnkAccess::IsOnlyStr, &qvx_CUtilSnkField::GetStrCnt, &cond.m_strCntInfo},
        {cond.m_chunkCnt, qvx_CUtilSnkAccess::IsOnlyChunk, &qvx_CUtilSnkField::GetChunkCnt, &cond.m_chunkCntInfo},
    };
    for (const CountCheck &check : checks) {
      if (check.expected >= 0 && !CountHolds(check, field)) {
        info = *check.info;
        return false;
      }
    }

    if (!cond.m_strCondPat.IsEmpty()) {
      qvx_CUtilStr value;
      if (field) {
        if (!qvx_CUtilSnkAccess::IsSingleStr(field)) {
          info = cond.m_strCondPatInfo;
          return false;
        }
        value = field->GetStrArray()[0];
      }
      if (!qvx_CUtilWildcard::IsMatching(m_part.GetMsgHandler(), m_part.GetInfo(), cond.m_strCondPat, value)) {
        info = cond.m_strCondPatInfo;
        return false;
      }
    }
  }
  info = qvx_CUtilStr();
  return true;
}

void qvx_CGuiStdIlkSnk::ValidateNewChunk() {
  if (!m_newChunk) return;
  qvx_CUtilStr info;
  if (CheckCondArray(m_newChunk.Get(), info)) return;
  qvx_CUtilMsg msg("gui/stdilk/gui_stdilk_sndkind.newchunk_fails_cond",
                   " This condition was not satisfied by the ilk's new chunk [1].");
  msg.AddInfo(info);
  msg.AddInfo(m_newChunkInfo);
  qvx_CUtilMsgHandler *handler = m_part.GetMsgHandler();
  if (!handler) throw msg;
  handler->Report(qvx_UtilMsgSevError, msg);
  m_newChunk = nullptr;
}
