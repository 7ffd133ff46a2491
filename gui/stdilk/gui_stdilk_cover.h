// qvx_CGuiStdIlkModuleCover: the module's one cover, a static object of the entrance.
#pragma once

#include "quorvex_comp/comp_module_cover.h"

class qvx_CGuiStdIlkModuleCover : public qvx_CCompModuleCover {
 public:
  qvx_CGuiStdIlkModuleCover();
  ~qvx_CGuiStdIlkModuleCover() override;
  qvx_CUtilStr GetModuleName() override;
  qvx_CUtilStr GetModuleVersion() override;
  // A new supplier each call; null when it cannot be allocated. The arguments are not used.
  qvx_CUtilPtr<qvx_CCompSuppl> CreateSuppl(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info,
                                            const qvx_CUtilStr &version) override;
};
