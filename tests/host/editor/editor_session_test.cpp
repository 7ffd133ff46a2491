// The editor session: the shipped example configures the editor whole, and each fault of a
// configuration is reported with its location and stops only what it must. Every test ends
// with the modules unloaded and all they made released (the test main checks the memory).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editor/editor_msg_handler.h"
#include "editor/editor_session.h"
#include "quorvex_util/util_file_root.h"
#include "qvx_test_files.h"

namespace {

namespace fs = std::filesystem;

// The tests load either the shipped example or a short configuration written to a temporary
// folder, then compare the result of Load with the records in the handler. Most faulty
// configurations are built from kModule and kRoot, two working halves, so that a case differs from
// a good one in a single place. A loaded session also sets the project root that qvx_CUtilFileRoot
// answers and clears it when destroyed, which is why some tests end the session in an inner block
// before their last checks.
const std::string kExample = QVX_EXAMPLE_DIR;

// Gives one formatted report per line and an empty string when there are none, so a test can
// compare with "" and a failure prints what was reported.
std::string Reports(const qvx_CEditorMsgHandler &handler) {
  std::string text;
  for (const qvx_CEditorMsgHandler::Record &record : handler.GetRecords())
    text += std::string(record.msg.FormatReport(record.severity).GetStr()) + "\n";
  return text;
}

class EditorSession : public ::testing::Test {
 protected:
  // Loads cfgText from a temporary configuration file.
  bool Load(const std::string &cfgText, const qvx_CEditorSessionOptions &options = qvx_CEditorSessionOptions()) {
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns bool.
    EXPECT_TRUE(qvx_test::WriteFile(dir.Path("cfg.snk"), cfgText));
    return session.Load(dir.Path("cfg.snk"), options);
  }

  qvx_test::TempDir dir;
  // Declared before session, which gets a plain pointer to it, so that the session is destroyed
  // first.
  qvx_CUtilPtr<qvx_CEditorMsgHandler> handler{new qvx_CEditorMsgHandler(nullptr)};
  qvx_CEditorSession session{handler.Get()};
};

const char kModule[] = "module_array = { name = \"quorvex_gui_stdilk\" ident_array = { ident = \"ilk_multi\" } }\n";
const char kRoot[] = "root = { ident = \"ilk_multi\" param = { child_array = } }\n";

TEST_F(EditorSession, TheExampleConfiguresTheEditorWhole) {
  ASSERT_TRUE(session.Load(kExample + "/qvx-ilk.snk", qvx_CEditorSessionOptions())) << Reports(*handler);
  EXPECT_EQ(Reports(*handler), "");
  qvx_CUtilPtrArray<qvx_CGuiInterfIlk> leaves;
  session.CollectLeaves(leaves);
  ASSERT_EQ(leaves.GetCnt(), 13);
  EXPECT_EQ(leaves.FetchAt(0)->GetDesc(), "Texture");
  // Checking the first and the last of the 13 leaves pins down their order as well as their
  // number.
  EXPECT_EQ(leaves.FetchAt(12)->GetDesc(), "Localisation table");

  const qvx_CUtilPtr<qvx_CGuiInterfIlk> mesh =
      session.GetRoot()->DetectByPath((kExample + "/assets/meshes/barrel.mesh").c_str());
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->GetDesc(), "Mesh");
  EXPECT_TRUE(session.GetEnv()->GetResFinder()->HasRes("templates/texture.png"));
  EXPECT_EQ(std::string(session.GetEnv()->GetProjectFolder().GetStr()), session.GetProjectRoot());
  // No project root was given in the options, so the configuration's own folder serves as the
  // root. Comparing as paths keeps the spelling of separators out of it.
  EXPECT_EQ(fs::u8path(session.GetProjectRoot()), fs::u8path(session.GetCfgFolder()));
}

TEST(EditorSessionRoot, PathsFromTheProjectRootReachTheModuleWhereverTheProgramRuns) {
  qvx_CUtilPtr<qvx_CEditorMsgHandler> handler{new qvx_CEditorMsgHandler(nullptr)};
  {
    // The session lives in this inner block so that the check after it sees the state once the
    // session is gone. The fixture's session would last until the test is over.
    qvx_CEditorSession session{handler.Get()};
    qvx_CEditorSessionOptions options;
    // A detour through assets that ends at the example folder itself. The root must come out
    // absolute and without the detour.
    options.projectRoot = kExample + "/assets/..";
    ASSERT_TRUE(session.Load(kExample + "/qvx-ilk.snk", options)) << Reports(*handler);
    EXPECT_EQ(session.GetProjectRoot(), fs::absolute(fs::u8path(kExample)).lexically_normal().generic_u8string());
    EXPECT_EQ(std::string(qvx_CUtilFileRoot::Get()), session.GetProjectRoot());
    // A kind that reads the file to decide, handed the path from the root.
    const qvx_CUtilPtr<qvx_CGuiInterfIlk> mesh = session.GetRoot()->DetectByPath("assets/meshes/crate.mesh");
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->GetDesc(), "Mesh");
    EXPECT_EQ(Reports(*handler), "");
  }
  EXPECT_EQ(std::string(qvx_CUtilFileRoot::Get()), "") << "the session clears the root it set";
}

TEST_F(EditorSession, AModuleOptionReplacesTheConfigurationsModule) {
  qvx_CEditorSessionOptions options;
  // Names the file of the same module that kModule asks for, in the folder of the running program,
  // so the option matches the entry and the load goes through.
  options.modulePath = qvx_EditorExeFolder() + "/" + qvx_EditorModuleFileName("quorvex_gui_stdilk");
  options.resFolders.push_back(dir.Path());
  EXPECT_TRUE(Load(std::string(kModule) + kRoot, options)) << Reports(*handler);
  EXPECT_EQ(Reports(*handler), "");
  // kModule and kRoot name no resource folder, so the one from the options is found at index 0.
  EXPECT_EQ(session.GetEnv()->GetResFinder()->GetResFolder(0), dir.Path().c_str());
}

TEST_F(EditorSession, EachFaultIsReportedWithItsLocation) {
  // The file exists but is no library, so the case gets as far as loading the module and fails
  // there.
  const std::string text = qvx_test::WriteFile(dir.Path("text.so"), "no library\n") ? dir.Path("text.so") : "";
  const struct {
    std::string cfg;
    // False where the session cannot go on. A missing resource folder and a repeated ident are
    // reported too, but the load still succeeds.
    bool loads;
    const char *ident;
    // Only the end of the location, since the temporary folder comes before it. In the first case
    // the column is 16, the opening brace of the module's entry; for a wrong root ident it is 18,
    // the opening quote of the ident's value. The last case leaves the column open.
    const char *location;
  } cases[] = {
      {"module_array = { ident_array = }\n" + std::string(kRoot), false, "editor/editor_session.module_name_or_path",
       "cfg.snk:1:16"},
      {"module_array = { path = \"" + text + "\" ident_array = }\n" + kRoot, false,
       "editor/editor_session.module_not_loaded", "cfg.snk:1:25"},
      {std::string(kModule) + "root = { ident = \"ilk_nothing\" param = {} }\n", false, "comp/comp_suppl.unknown_ident",
       "cfg.snk:2:18"},
      {std::string(kModule) + "root = { ident = \"node_generic\" param = {} }\n", false,
       "util/rtti/util_rtti.cast_wrong_type", "cfg.snk:2:18"},
      {std::string(kModule) + "res_folder_array = { path = \"missing\" }\n" + kRoot, true,
       "editor/editor_session.res_folder_missing", "cfg.snk:2:29"},
      {"module_array = { name = \"quorvex_gui_stdilk\" ident_array = { ident = \"ilk_multi\" } { ident = \"ilk_multi\" } "
       "}\n" + std::string(kRoot),
       true, "editor/editor_session.ident_replaced", "cfg.snk:1:"},
  };
  for (const auto &c : cases) {
    // Each case has its own handler and folder, so the count of its ident cannot include records
    // of an earlier case.
    qvx_CUtilPtr<qvx_CEditorMsgHandler> caseHandler(new qvx_CEditorMsgHandler(nullptr));
    qvx_test::TempDir caseDir;
    ASSERT_TRUE(qvx_test::WriteFile(caseDir.Path("cfg.snk"), c.cfg));
    {
      qvx_CEditorSession caseSession(caseHandler.Get());
      EXPECT_EQ(caseSession.Load(caseDir.Path("cfg.snk"), qvx_CEditorSessionOptions()), c.loads) << c.ident;
      // The root exists exactly when Load succeeded; a failed load leaves none behind.
      EXPECT_EQ(caseSession.GetRoot() != nullptr, c.loads) << c.ident;
    }
    ASSERT_EQ(caseHandler->GetCntOf(c.ident), 1) << c.ident << " in:\n" << Reports(*caseHandler);
    for (const qvx_CEditorMsgHandler::Record &record : caseHandler->GetRecords()) {
      // One fault may bring further records with it. Only the one with the expected ident has its
      // location checked.
      if (record.msg.m_ident != c.ident) continue;
      EXPECT_NE(std::string(record.msg.GetLocation().GetStr()).find(c.location), std::string::npos)
          << Reports(*caseHandler);
    }
  }
}

TEST_F(EditorSession, AFileThatDoesNotLoadStopsBeforeAnyModule) {
  EXPECT_FALSE(session.Load(dir.Path("none.snk"), qvx_CEditorSessionOptions()));
  EXPECT_EQ(handler->GetCnt(qvx_UtilMsgSevError), 1) << Reports(*handler);
  EXPECT_NE(Reports(*handler).find("none.snk"), std::string::npos) << Reports(*handler);
  // No environment exists after the failure, which shows that the load stopped before making one.
  EXPECT_EQ(session.GetEnv(), nullptr);

  // A second handler, because the fixture's already holds the error of the missing file.
  qvx_CUtilPtr<qvx_CEditorMsgHandler> other(new qvx_CEditorMsgHandler(nullptr));
  qvx_CEditorSession broken(other.Get());
  // The closing brace is missing, so the file can be read but not parsed.
  ASSERT_TRUE(qvx_test::WriteFile(dir.Path("broken.snk"), "module_array = { name = \"x\" \n"));
  EXPECT_FALSE(broken.Load(dir.Path("broken.snk"), qvx_CEditorSessionOptions()));
  EXPECT_GE(other->GetCnt(qvx_UtilMsgSevError), 1);
  // The colon after the name makes sure that the report carries a position and not just the file.
  EXPECT_NE(Reports(*other).find("broken.snk:"), std::string::npos) << Reports(*other);
}

TEST_F(EditorSession, AModuleOptionThatMatchesNoModuleIsAnError) {
  qvx_CEditorSessionOptions options;
  options.modulePath = dir.Path("other.so");
  const std::string two = "module_array = { name = \"quorvex_gui_stdilk\" ident_array = }"
                          " { name = \"quorvex_gui_stdilk\" ident_array = { ident = \"ilk_multi\" } }\n";
  EXPECT_FALSE(Load(two + kRoot, options));
  // Neither of the two entries matches other.so, yet the mismatch is reported once for the option
  // and not once per entry.
  EXPECT_EQ(handler->GetCntOf("editor/editor_session.module_override_unmatched"), 1) << Reports(*handler);
}

}  // namespace
