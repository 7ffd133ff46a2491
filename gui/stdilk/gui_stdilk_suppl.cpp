#include "gui/stdilk/gui_stdilk_suppl.h"

#include <new>

#include "gui/stdilk/gui_stdilk_module.h"

qvx_CGuiStdIlkSuppl::qvx_CGuiStdIlkSuppl() {}

qvx_CGuiStdIlkSuppl::~qvx_CGuiStdIlkSuppl() {}

qvx_CUtilPtr<qvx_CCompObj> qvx_CGuiStdIlkSuppl::CreateObj(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info,
                                                          const qvx_CUtilStr &ident, const qvx_CUtilStr &version) {
  if (!qvx_CompSupplCheckVersion(handler, info, ident, qvx_CUtilStr(qvx_GuiStdIlkCompVersion), version))
    return nullptr;
  qvx_CompSupplUnknownIdent(handler, info, ident);
  return nullptr;
}
