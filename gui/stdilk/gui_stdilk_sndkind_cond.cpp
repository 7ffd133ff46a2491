// Condition evaluation of the snk ilk, and the validation of its template chunk.

#include "gui/stdilk/gui_stdilk_sndkind.h"

#include "quorvex_gui_interf/gui_interf_env.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_msg_handler.h"
#include "quorvex_util/util_snk_access.h"
#include "quorvex_util/util_wildcard.h"

namespace {

// One count check: only values of that kind, exactly `expected` of them. A missing field holds
// zero values of every kind.
bool CountHolds(qvx_CUtilSnkField *field, bool (*isOnly)(qvx_CUtilSnkField *), int found, std::int32_t expected) {
  if (field && !isOnly(field)) return false;
  return (field ? found : 0) == expected;
}

}  // namespace

bool qvx_CGuiStdIlkSnk::CheckCondArray(qvx_CUtilSnkChunk *chunk, qvx_CUtilStr &info) {
  const int cnt = m_condArray.GetCnt();
  for (int i = 0; i < cnt; ++i) {
    const qvx_CGuiStdIlkSnkCond cond = m_condArray[i];
    const qvx_CUtilPtr<qvx_CUtilSnkField> fieldRef = qvx_CUtilSnkAccessTree::AccessFieldVal(
        m_part.GetMsgHandler(), m_part.GetInfo(), chunk, cond.m_fieldPath, false, false);
    qvx_CUtilSnkField *field = fieldRef.Get();

    if (cond.m_intCnt >= 0 &&
        !CountHolds(field, qvx_CUtilSnkAccess::IsOnlyInt, field ? field->GetIntCnt() : 0, cond.m_intCnt)) {
      info = cond.m_intCntInfo;
      return false;
    }
    if (cond.m_floatCnt >= 0 &&
        !CountHolds(field, qvx_CUtilSnkAccess::IsOnlyFloat, field ? field->GetFloatCnt() : 0, cond.m_floatCnt)) {
      info = cond.m_floatCntInfo;
      return false;
    }
    if (cond.m_strCnt >= 0 &&
        !CountHolds(field, qvx_CUtilSnkAccess::IsOnlyStr, field ? field->GetStrCnt() : 0, cond.m_strCnt)) {
      info = cond.m_strCntInfo;
      return false;
    }
    if (cond.m_chunkCnt >= 0 &&
        !CountHolds(field, qvx_CUtilSnkAccess::IsOnlyChunk, field ? field->GetChunkCnt() : 0, cond.m_chunkCnt)) {
      info = cond.m_chunkCntInfo;
      return false;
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
