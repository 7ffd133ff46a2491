/*
 * Turns an ident into a new ilk, after one version check that comes before the idents are
 * compared, so that a refused version never gets as far as making an object.
 */
#include "gui/stdilk/gui_stdilk_suppl.h"

#include <new>

#include "gui/stdilk/gui_stdilk_module.h"
#include "gui/stdilk/gui_stdilk_multikind.h"
#include "gui/stdilk/gui_stdilk_pathkind.h"
#include "gui/stdilk/gui_stdilk_sndkind.h"

qvx_CGuiStdIlkSuppl::qvx_CGuiStdIlkSuppl() {}

qvx_CGuiStdIlkSuppl::~qvx_CGuiStdIlkSuppl() {}

qvx_CUtilPtr<qvx_CCompObj> qvx_CGuiStdIlkSuppl::CreateObj(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info,
                                                          const qvx_CUtilStr &ident, const qvx_CUtilStr &version) {
  if (!qvx_CompSupplCheckVersion(handler, info, ident, qvx_CUtilStr(qvx_GuiStdIlkCompVersion), version))
    return nullptr;
  // Compare answers 0 for a match. With nothrow new a failed allocation skips the constructor and
  // goes out as null.
  if (ident.Compare("ilk_multi") == 0) return new (std::nothrow) qvx_CGuiStdIlkMulti();
  if (ident.Compare("ilk_path") == 0) return new (std::nothrow) qvx_CGuiStdIlkPath();
  if (ident.Compare("ilk_snk") == 0) return new (std::nothrow) qvx_CGuiStdIlkSnk();
  qvx_CompSupplUnknownIdent(handler, info, ident);
  return nullptr;
}
