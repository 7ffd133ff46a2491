// qvx_CGuiStdIlkSuppl: the module's supplier, the one place where its ilks are made. Stateless;
// every cover's CreateSuppl makes a new one.
#pragma once

#include "quorvex_comp/comp_suppl.h"

class qvx_CGuiStdIlkSuppl : public qvx_CCompSuppl {
 public:
  qvx_CGuiStdIlkSuppl();
  ~qvx_CGuiStdIlkSuppl() override;

  // Checks the requested version first (a mismatch answers null, reported by the check, and
  // the ident is not looked at), then makes a new, unconfigured ilk for "ilk_multi", "ilk_path"
  // or "ilk_snk", or reports an unknown ident and answers null. A failed allocation answers null
  // without a report; a constructor's exception passes after its memory is given back.
  qvx_CUtilPtr<qvx_CCompObj> CreateObj(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info,
                                        const qvx_CUtilStr &ident, const qvx_CUtilStr &version) override;
};
