// Suppliers: the factories that create components by ident.
//
// qvx_CCompSuppl::CreateObj(handler, info, ident, version) answers a new component for ident, or
// null after reporting why through handler, located by info. A supplier checks the requested
// version first (qvx_CompSupplCheckVersion) and reports an ident it does not know
// (qvx_CompSupplUnknownIdent). Its RttiTypeName and RttiCast serve derived suppliers too.
//
// qvx_CompSupplObj is the one way callers create a component: it asks suppl, and reports a null
// supplier itself. Every null answer comes with a report: when the supplier answers null
// without one (its allocation failed), qvx_CompSupplObj says so, so that no component of a
// configuration goes missing unnoticed.
//
//   qvx_CUtilPtr<qvx_CCompObj> obj =
//       qvx_CompSupplObj(handler, info, env->GetCompSuppl(), "ilk_path", "quorvex_c164x12u");
#pragma once

#include "quorvex_comp/comp_api.h"
#include "quorvex_comp/comp_obj.h"
#include "quorvex_util/util_eye.h"
#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_rtti.h"
#include "quorvex_util/util_str.h"

class qvx_CUtilMsgHandler;

class QVX_COMP_API qvx_CCompSuppl : public qvx_CUtilPtrBase,
                                    public virtual qvx_CUtilEyeBase,
                                    public virtual qvx_CUtilRttiBase {
 public:
  qvx_CCompSuppl();
  ~qvx_CCompSuppl() override;
  virtual qvx_CUtilPtr<qvx_CCompObj> CreateObj(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info,
                                                const qvx_CUtilStr &ident, const qvx_CUtilStr &version) = 0;
  const char *RttiTypeName() const override;
  void *RttiCast(const qvx_CUtilRttiDesc *desc) override;
};

extern QVX_COMP_API const qvx_CUtilRttiDesc qvx_UtilRttiDesc_qvx_CCompSuppl;

template <>
struct qvx_CUtilRttiDescOf<qvx_CCompSuppl> {
  static const qvx_CUtilRttiDesc *Get() noexcept { return &qvx_UtilRttiDesc_qvx_CCompSuppl; }
};

// Creates ident through suppl; a null supplier is reported ("comp/comp_suppl.no_suppl") and
// answers null, and so is a supplier that answers null without a report
// ("comp/comp_suppl.not_created").
QVX_COMP_API qvx_CUtilPtr<qvx_CCompObj> qvx_CompSupplObj(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info,
                                                         qvx_CCompSuppl *suppl, const qvx_CUtilStr &ident,
                                                         const qvx_CUtilStr &version);

// A version fits when the requested string equals the expected one. Otherwise reports
// ("comp/comp_suppl.version_mismatch", naming the ident and both versions) and answers false.
QVX_COMP_API bool qvx_CompSupplCheckVersion(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info,
                                            const qvx_CUtilStr &ident, const qvx_CUtilStr &expected,
                                            const qvx_CUtilStr &requested);

// Reports ("comp/comp_suppl.unknown_ident") an ident that no supplier knows.
QVX_COMP_API void qvx_CompSupplUnknownIdent(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info,
                                            const qvx_CUtilStr &ident);
