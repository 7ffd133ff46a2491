/*
 * Hands the host the module's identity and makes the supplier its components are created through.
 */
#include "gui/stdilk/gui_stdilk_cover.h"

#include <new>

#include "gui/stdilk/gui_stdilk_module.h"
#include "gui/stdilk/gui_stdilk_suppl.h"

qvx_CGuiStdIlkModuleCover::qvx_CGuiStdIlkModuleCover() {}

qvx_CGuiStdIlkModuleCover::~qvx_CGuiStdIlkModuleCover() {}

qvx_CUtilStr qvx_CGuiStdIlkModuleCover::GetModuleName() { return qvx_CUtilStr(qvx_GuiStdIlkModuleName); }

qvx_CUtilStr qvx_CGuiStdIlkModuleCover::GetModuleVersion() { return qvx_CUtilStr(qvx_GuiStdIlkModuleVersion); }

qvx_CUtilPtr<qvx_CCompSuppl> qvx_CGuiStdIlkModuleCover::CreateSuppl(qvx_CUtilMsgHandler *, const qvx_CUtilStr &,
                                                                     const qvx_CUtilStr &) {
  // The nothrow form turns a failed allocation into a null pointer instead of an exception that
  // would leave the module.
  return new (std::nothrow) qvx_CGuiStdIlkSuppl();
}
