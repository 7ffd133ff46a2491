#include "qvx_test_module.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qvx_test {
namespace {

qvx_CEditorModule *g_module = nullptr;

// Unloads after every test has run and released what it made from the module.
class UnloadAtEnd : public ::testing::Environment {
 public:
  void TearDown() override {
    delete g_module;
    g_module = nullptr;
  }
};

}  // namespace

qvx_CEditorModule &Module() {
  if (!g_module) {
    g_module = new qvx_CEditorModule;
    ::testing::AddGlobalTestEnvironment(new UnloadAtEnd);
    std::string error;
    const std::string path = qvx_EditorExeFolder() + "/" + qvx_EditorModuleFileName("quorvex_gui_stdilk");
    if (!g_module->Load(path, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::abort();
    }
  }
  return *g_module;
}

qvx_CCompModuleCover *Cover() { return Module().GetCover(); }

}  // namespace qvx_test
