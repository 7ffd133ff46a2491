/*
 * Holds the module's identification strings; a build tag longer than 35 characters fails to
 * compile, because the header fixes its array size.
 */
#include "gui/stdilk/gui_stdilk_module.h"

const char qvx_GuiStdIlkCompVersion[] = "quorvex_c164x12u";
const char qvx_GuiStdIlkBuildTag[qvx_GuiStdIlkBuildTagSize] = "quorvex_c164x12u_fwin32vc7x1release";
const char qvx_GuiStdIlkModuleName[] = "gui_stdilk";
const char qvx_GuiStdIlkModuleVersion[] =
    "quorvex_v5x0x6_t164x12u_c164x12u_enterpr_win32_vc7x1_release_fwin32vc7x1release";
