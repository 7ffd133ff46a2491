/*
 * Defines the component object base and its runtime type cast.
 */
#include "quorvex_comp/comp_obj.h"

const qvx_CUtilRttiDesc qvx_UtilRttiDesc_qvx_CCompObj("qvx_CCompObj");

qvx_CCompObj::qvx_CCompObj() {}

qvx_CCompObj::~qvx_CCompObj() {}

const char *qvx_CCompObj::RttiTypeName() const { return qvx_UtilRttiDesc_qvx_CCompObj.GetName(); }

void *qvx_CCompObj::RttiCast(const qvx_CUtilRttiDesc *desc) {
  // Descriptors match by address, not by name; others go to the base.
  if (desc == &qvx_UtilRttiDesc_qvx_CCompObj) return static_cast<void *>(static_cast<qvx_CCompObj *>(this));
  return qvx_CUtilRttiBase::RttiCast(desc);
}
