// qvx-ilk: the command-line editor host. Loads the module beside the program through its
// exported entrance, as the editor does, and tells what it is.

#include <cstdio>
#include <string>

#include "editor/editor_module.h"

int main() {
  qvx_CEditorModule module;
  std::string error;
  const std::string path = qvx_EditorExeFolder() + "/" + qvx_EditorModuleFileName("quorvex_gui_stdilk");
  if (!module.Load(path, &error)) {
    std::fprintf(stderr, "qvx-ilk: error: %s\n", error.c_str());
    return 1;
  }
  qvx_CCompModuleCover *cover = module.GetCover();
  std::printf("module:    %s\n", module.GetPath().c_str());
  std::printf("build tag: %s\n", module.GetBuildTag().c_str());
  std::printf("name:      %s\n", cover->GetModuleName().GetStr());
  std::printf("version:   %s\n", cover->GetModuleVersion().GetStr());
  return 0;
}
