/*
 * Creates components through a supplier and makes sure that a null answer leaves a report behind.
 * qvx_CompSupplObj calls CreateObj and looks at the thread's report count to see whether the
 * supplier has spoken. The other two functions give suppliers ready reports for a wrong version
 * and an unknown ident.
 */
#include "quorvex_comp/comp_suppl.h"

#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_msg_handler.h"

const qvx_CUtilRttiDesc qvx_UtilRttiDesc_qvx_CCompSuppl("qvx_CCompSuppl");

qvx_CCompSuppl::qvx_CCompSuppl() {}

qvx_CCompSuppl::~qvx_CCompSuppl() {}

const char *qvx_CCompSuppl::RttiTypeName() const { return qvx_UtilRttiDesc_qvx_CCompSuppl.GetName(); }

void *qvx_CCompSuppl::RttiCast(const qvx_CUtilRttiDesc *desc) {
  // Types are matched by the descriptor's address, not by its name, so a second descriptor with
  // the same name would not match.
  if (desc == &qvx_UtilRttiDesc_qvx_CCompSuppl) return static_cast<void *>(static_cast<qvx_CCompSuppl *>(this));
  return qvx_CUtilRttiBase::RttiCast(desc);
}

qvx_CUtilPtr<qvx_CCompObj> qvx_CompSupplObj(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info,
                                            qvx_CCompSuppl *suppl, const qvx_CUtilStr &ident,
                                            const qvx_CUtilStr &version) {
  if (!suppl) {
    qvx_CUtilMsg msg("comp/comp_suppl.no_suppl", "Component \"[1]\" cannot be created: there is no supplier.");
    // The first info is the location, so the ident added after it is [1] in the text.
    msg.AddInfo(info);
    msg.AddInfo(ident);
    qvx_CUtilMsgHandler::ReportTo(handler, qvx_UtilMsgSevError, msg);
    return nullptr;
  }
  // Counted before the call: with 3 reports before and 3 after, a null answer gets the report
  // below; with 4 after, the supplier's own report stands.
  const unsigned reportsBefore = qvx_CUtilMsgHandler::GetThreadReportCnt();
  qvx_CUtilPtr<qvx_CCompObj> obj = suppl->CreateObj(handler, info, ident, version);
  if (!obj && qvx_CUtilMsgHandler::GetThreadReportCnt() == reportsBefore) {
    qvx_CUtilMsg msg("comp/comp_suppl.not_created",
                     "Component \"[1]\" was not created: its supplier gave no reason, as when memory runs out.");
    msg.AddInfo(info);
    msg.AddInfo(ident);
    qvx_CUtilMsgHandler::ReportTo(handler, qvx_UtilMsgSevError, msg);
  }
  return obj;
}

bool qvx_CompSupplCheckVersion(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, const qvx_CUtilStr &ident,
                               const qvx_CUtilStr &expected, const qvx_CUtilStr &requested) {
  if (expected == requested) return true;
  qvx_CUtilMsg msg("comp/comp_suppl.version_mismatch",
                   "Component \"[1]\" was asked for in version \"[2]\", but its supplier makes version \"[3]\".");
  msg.AddInfo(info);
  msg.AddInfo(ident);
  // The requested version goes in before the expected one, since the text names them as [2] and
  // [3].
  msg.AddInfo(requested);
  msg.AddInfo(expected);
  qvx_CUtilMsgHandler::ReportTo(handler, qvx_UtilMsgSevError, msg);
  return false;
}

void qvx_CompSupplUnknownIdent(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, const qvx_CUtilStr &ident) {
  qvx_CUtilMsg msg("comp/comp_suppl.unknown_ident", "No supplier knows the component ident \"[1]\".");
  msg.AddInfo(info);
  msg.AddInfo(ident);
  qvx_CUtilMsgHandler::ReportTo(handler, qvx_UtilMsgSevError, msg);
}
