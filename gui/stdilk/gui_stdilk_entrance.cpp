// The module's one export and, on Windows, its loader entry point.

#include <cstdint>
#include <cstring>

#include "gui/stdilk/gui_stdilk_cover.h"
#include "gui/stdilk/gui_stdilk_module.h"

#if defined(_WIN32)
#  include <windows.h>
#  define QVX_MODULE_EXPORT __declspec(dllexport)
#else
#  define QVX_MODULE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" QVX_MODULE_EXPORT void QVX_CDECL Quorvex_Module_Entrance(std::int32_t *tagSize, int bufLen, char *buf,
                                                                    qvx_CCompModuleCover **cover) {
  // Built on the first call, whatever the arguments; destroyed when the module is unloaded.
  static qvx_CGuiStdIlkModuleCover s_cover;

  const int tagLen = qvx_GuiStdIlkBuildTagSize - 1;
  if (tagSize) *tagSize = qvx_GuiStdIlkBuildTagSize;
  // A negative length can only be a caller's fault: copying "that many" bytes would run over.
  if (bufLen > 0 && buf) {
    const int copied = bufLen < tagLen ? bufLen : tagLen;
    std::memcpy(buf, qvx_GuiStdIlkBuildTag, static_cast<std::size_t>(copied));
    if (bufLen > copied) std::memset(buf + copied, 0, static_cast<std::size_t>(bufLen - copied));
  }
  if (cover) *cover = &s_cover;
}

#if defined(_WIN32)
// The module keeps no per-thread state, so it needs no thread notifications. The C runtime's
// entry point runs the static initialisation (the load-time version check) before it calls this,
// and the exit-time destructions (the cover) at unload.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
#endif
