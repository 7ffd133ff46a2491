// qvx_CCompObj: a component, the kind of object that suppliers create by ident. Counted through
// qvx_CUtilPtrBase, observable (qvx_CUtilEyeBase) and typed by the host's scheme
// (qvx_CUtilRttiBase); the last two are virtual bases, so an interface derived from several
// component bases holds one of each. A component implements one counted interface.
#pragma once

#include "quorvex_comp/comp_api.h"
#include "quorvex_util/util_eye.h"
#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_rtti.h"

class QVX_COMP_API qvx_CCompObj : public qvx_CUtilPtrBase,
                                  public virtual qvx_CUtilEyeBase,
                                  public virtual qvx_CUtilRttiBase {
 public:
  qvx_CCompObj();
  ~qvx_CCompObj() override;
  const char *RttiTypeName() const override;
  void *RttiCast(const qvx_CUtilRttiDesc *desc) override;
};

extern QVX_COMP_API const qvx_CUtilRttiDesc qvx_UtilRttiDesc_qvx_CCompObj;

template <>
struct qvx_CUtilRttiDescOf<qvx_CCompObj> {
  static const qvx_CUtilRttiDesc *Get() noexcept { return &qvx_UtilRttiDesc_qvx_CCompObj; }
};
