// The module loader: a module beside the program, by absolute path or relative to the working
// folder, and the failures an editor meets (no file, not a library, no entrance), each of which
// leaves nothing loaded and names the path.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editor/editor_module.h"
#include "qvx_test_files.h"

namespace {

// Separators differ by platform; the tests compare paths in one form.
std::string Slashed(std::string path) {
  for (char &c : path)
    if (c == '\\') c = '/';
  return path;
}

bool EndsWith(const std::string &text, const std::string &end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

const std::string kModule = qvx_EditorModuleFileName("quorvex_gui_stdilk");

TEST(EditorModule, LoadsTheModuleBesideTheProgramAndCallsItsEntrance) {
  qvx_CEditorModule module;
  std::string error;
  ASSERT_TRUE(module.Load(qvx_EditorExeFolder() + "/" + kModule, &error)) << error;
  EXPECT_TRUE(module.IsLoaded());
  EXPECT_EQ(Slashed(module.GetPath()), Slashed(qvx_EditorExeFolder() + "/" + kModule));
  EXPECT_EQ(module.GetBuildTag(), "quorvex_c164x12u_fwin32vc7x1release");
  ASSERT_NE(module.GetCover(), nullptr);
  EXPECT_EQ(module.GetCover()->GetModuleName(), "gui_stdilk");

  module.Unload();
  EXPECT_FALSE(module.IsLoaded());
  EXPECT_EQ(module.GetCover(), nullptr);
  EXPECT_EQ(module.GetEntrance(), nullptr);
  EXPECT_EQ(module.GetPath(), "");
}

TEST(EditorModule, ARelativePathIsTakenFromTheWorkingFolder) {
  namespace fs = std::filesystem;
  const fs::path before = fs::current_path();
  const fs::path bin = fs::u8path(qvx_EditorExeFolder());
  fs::current_path(bin.parent_path());
  qvx_CEditorModule module;
  std::string error;
  const bool loaded = module.Load(bin.filename().u8string() + "/" + kModule, &error);
  fs::current_path(before);
  ASSERT_TRUE(loaded) << error;
  EXPECT_EQ(Slashed(module.GetPath()), Slashed(qvx_EditorExeFolder() + "/" + kModule));
  EXPECT_NE(module.GetCover(), nullptr);
}

TEST(EditorModule, AFailedLoadNamesThePathAndLeavesNothingLoaded) {
  qvx_test::TempDir dir;
  ASSERT_TRUE(qvx_test::WriteFile(dir.Path("text.dll"), "not a library\n"));
  struct Case {
    std::string path;
    const char *says;
  };
  const Case cases[] = {
      {dir.Path("missing.dll"), ": cannot load the module: "},
      {dir.Path("text.dll"), ": cannot load the module: "},
      // A real library that is not a module.
      {qvx_EditorExeFolder() + "/" + qvx_EditorModuleFileName("quorvex_sys"), ": the module exports no Quorvex_Module_Entrance"},
  };
  for (const Case &c : cases) {
    qvx_CEditorModule module;
    ASSERT_TRUE(module.Load(qvx_EditorExeFolder() + "/" + kModule, nullptr));
    std::string error;
    EXPECT_FALSE(module.Load(c.path, &error)) << c.path;
    EXPECT_FALSE(module.IsLoaded()) << c.path;
    EXPECT_EQ(module.GetCover(), nullptr) << c.path;
    EXPECT_EQ(Slashed(error).rfind(Slashed(c.path) + c.says, 0), 0u) << error;
    EXPECT_FALSE(EndsWith(error, ": ")) << "no reason in: " << error;
  }
}

}  // namespace
