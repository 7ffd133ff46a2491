/*
 * Supplies the root type's descriptor, name and cast, and the error report for an object found to
 * be of the wrong type.
 */
#include "quorvex_util/util_rtti.h"

#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_msg_handler.h"

const qvx_CUtilRttiDesc qvx_UtilRttiDesc_qvx_CUtilRttiBase("qvx_CUtilRttiBase");

qvx_CUtilRttiBase::~qvx_CUtilRttiBase() {}

const char *qvx_CUtilRttiBase::RttiTypeName() const { return qvx_UtilRttiDesc_qvx_CUtilRttiBase.GetName(); }

void *qvx_CUtilRttiBase::RttiCast(const qvx_CUtilRttiDesc *desc) {
  // Descriptors are compared by address, not by name; any other descriptor gives null.
  return desc == &qvx_UtilRttiDesc_qvx_CUtilRttiBase ? static_cast<void *>(this) : nullptr;
}

void qvx_UtilRttiCastWrongType(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info,
                               const qvx_CUtilStr &actual, const qvx_CUtilStr &expected) {
  qvx_CUtilMsg msg("util/rtti/util_rtti.cast_wrong_type",
                   "An object of type \"[1]\" was found where type \"[2]\" is expected.");
  // The order matters: info 0 is the location, then actual fills [1] and expected fills [2].
  msg.AddInfo(info);
  msg.AddInfo(actual);
  msg.AddInfo(expected);
  qvx_CUtilMsgHandler::ReportTo(handler, qvx_UtilMsgSevError, msg);
}
