// The path ilk and the descriptive frame it shares with the snk ilk, through the module's
// supplier and the ilk interface.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor/node/editor_node.h"
#include "editor/prop/editor_prop.h"
#include "qvx_test_alloc.h"
#include "qvx_test_editor.h"
#include "quorvex_gui_interf/gui_interf_node.h"
#include "qvx_test_files.h"
#include "quorvex_util/util_file_faults.h"

namespace {

// Each key stands on its own line so that expected locations are easy to work out: the desc value
// starts at 1:8 and the icon value at 2:8.
const char kTextureCfg[] =
    "desc = \"Texture\"\n"
    "icon = \"tex.png\"\n"
    "allow_edit_as = true\n"
    "path_pat = \"*/textures/*.png\"\n"
    "new_default_name = \"texture\"\n"
    "new_file = \"tex_template.png\"\n"
    "node_ident = \"node_generic\"\n"
    "node_param = { color = \"red\" }\n";

// The out folder is separate from the editor's resource folder, so a listing of it shows just what
// CreateNewFile left there, without the template.
class PathIlk : public ::testing::Test {
 protected:
  // Writes each record as "ident@location " in the order of reporting. Comparing with one string
  // checks number, order and place together, and "" means that nothing was reported.
  std::string IdentsOfRecords() {
    std::string idents;
    for (const qvx_CEditorMsgHandler::Record &record : editor.Handler().GetRecords())
      idents += std::string(record.msg.m_ident.GetStr()) + "@" + record.msg.GetLocation().GetStr() + " ";
    return idents;
  }

  qvx_test::Editor editor;
  qvx_test::TempDir out;
};

TEST_F(PathIlk, DescribesItselfFromItsConfiguration) {
  qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk = editor.CreateIlk("ilk_path", kTextureCfg);
  ASSERT_TRUE(ilk);
  EXPECT_EQ(IdentsOfRecords(), "");
  EXPECT_EQ(ilk->GetDesc(), "Texture");
  // Old content in both strings shows that GetIcon replaces what it is given.
  qvx_CUtilStr icon("old icon"), info("old info");
  ilk->GetIcon(icon, info);
  EXPECT_EQ(icon, "tex.png");
  EXPECT_EQ(info, "cfg.snk:2:8");
  EXPECT_TRUE(ilk->AllowEditAs());
  EXPECT_EQ(ilk->GetDefaultNewName(), "texture");
  EXPECT_TRUE(ilk->CanCreateNewFile());
  EXPECT_STREQ(static_cast<qvx_CUtilRttiBase *>(ilk.Get())->RttiTypeName(), "qvx_CGuiInterfIlk");
  // What the path ilk keeps of the interface's own behaviour.
  EXPECT_TRUE(ilk->DetectByChunk(editor.ParseCfg("a = 1").Get()).IsNull());
  EXPECT_FALSE(ilk->HasChunkName());
  EXPECT_FALSE(ilk->CanCreateNewChunk());
  EXPECT_TRUE(ilk->CreateNewChunk().IsNull());
  EXPECT_TRUE(ilk->CreateProp().IsNull());
}

TEST_F(PathIlk, OptionalKeysDefaultQuietly) {
  // Gives the three required keys alone. The absent keys must give empty strings and false without
  // a report.
  qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk =
      editor.CreateIlk("ilk_path", "path_pat = \"*\" node_ident = \"node_generic\" node_param = {}");
  ASSERT_TRUE(ilk);
  EXPECT_EQ(IdentsOfRecords(), "");
  EXPECT_EQ(ilk->GetDesc(), "");
  qvx_CUtilStr icon("x"), info("y");
  ilk->GetIcon(icon, info);
  EXPECT_EQ(icon, "");
  // The info of an absent key is the place of the chunk that lacks it.
  EXPECT_EQ(info, "cfg.snk:1:1");
  EXPECT_FALSE(ilk->AllowEditAs());
  EXPECT_EQ(ilk->GetDefaultNewName(), "");
  EXPECT_FALSE(ilk->CanCreateNewFile());
}

// The configuration lacks path_pat and node_param, has an int for node_ident and holds one key
// that is not known. Init carries on after each report, so one pass shows them all.
TEST_F(PathIlk, ConfigurationFaultsAreReportedOnceEachAndTheIlkStillWorks) {
  qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk = editor.CreateIlk("ilk_path",
                                                         "colour = 1\n"
                                                         "desc = \"Sound\"\n"
                                                         "node_ident = 7\n");
  ASSERT_TRUE(ilk);
  // In reading order: the required keys, the wrong kind at its value, the unknown key last.
  EXPECT_EQ(IdentsOfRecords(),
            "util/snk/util_snk_extract.missing_key@cfg.snk:1:1 "
            "util/snk/util_snk_extract.wrong_kind@cfg.snk:3:14 "
            "util/snk/util_snk_extract.missing_key@cfg.snk:1:1 "
            "util/snk/util_snk_extract.unknown_key@cfg.snk:1:1 ");
  const std::vector<qvx_CEditorMsgHandler::Record> &records = editor.Handler().GetRecords();
  ASSERT_EQ(records.size(), 4u);
  // The two missing_key records have the same ident and the same location, the start of the chunk.
  // Their text alone tells which key is meant.
  EXPECT_NE(std::string(records[0].msg.FormatText().GetStr()).find("path_pat"), std::string::npos);
  EXPECT_NE(std::string(records[1].msg.FormatText().GetStr()).find("node_ident"), std::string::npos);
  EXPECT_NE(std::string(records[2].msg.FormatText().GetStr()).find("node_param"), std::string::npos);
  EXPECT_NE(std::string(records[3].msg.FormatText().GetStr()).find("colour"), std::string::npos);
  EXPECT_EQ(records[3].severity, qvx_UtilMsgSevWarning);
  EXPECT_EQ(ilk->GetDesc(), "Sound");
  // With no path_pat read, the ilk claims no such path instead of claiming all of them.
  EXPECT_TRUE(ilk->DetectByPath("/a/b.wav").IsNull());
}

TEST_F(PathIlk, DetectsByTheWholePathAndAnswersItselfWithOneMoreReference) {
  qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk = editor.CreateIlk("ilk_path", kTextureCfg);
  ASSERT_TRUE(ilk);
  struct Case {
    const char *path;
    bool claimed;
  };
  // The star also spans folders, as sub/a.png shows; case is ignored, and a backslash counts as a
  // slash. The pattern must cover the path from end to end, so .png.bak fails, and so does
  // textures/a.png, which has no slash before the folder.
  const Case cases[] = {
      {"/p/textures/a.png", true},        {"C:\\p\\Textures\\A.PNG", true}, {"/p/textures/sub/a.png", true},
      {"/p/textures/a.png.bak", false},   {"/p/texture/a.png", false},      {"textures/a.png", false},
      {"", false},
  };
  for (const Case &c : cases) {
    // Taken anew for each path. The answer in found holds one extra reference until the end of the
    // round, which a claimed path must show and an unclaimed one must not.
    const int before = ilk->GetRefCnt();
    qvx_CUtilPtr<qvx_CGuiInterfIlk> found = ilk->DetectByPath(c.path);
    EXPECT_EQ(found.Get() == ilk.Get(), c.claimed) << c.path;
    EXPECT_EQ(found.IsNull(), !c.claimed) << c.path;
    EXPECT_EQ(ilk->GetRefCnt(), before + (c.claimed ? 1 : 0)) << c.path;
  }
  EXPECT_EQ(IdentsOfRecords(), "");
}

// The report carries 1:8, the place of the desc value, although the pattern itself stands at 1:25.
// Whoever reads the message is led to the ilk by its info.
TEST_F(PathIlk, MalformedPatternIsReportedWithTheIlksInfo) {
  qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk =
      editor.CreateIlk("ilk_path", "desc = \"Bad\" path_pat = \"[abc\" node_ident = \"n\" node_param = {}");
  ASSERT_TRUE(ilk);
  EXPECT_TRUE(ilk->DetectByPath("a").IsNull());
  EXPECT_EQ(IdentsOfRecords(), "util/wildcard/util_wildcard.bad_pattern@cfg.snk:1:8 ");
}

// Each call gives a separate node that has been initialised once and is referenced by the caller's
// pointer alone, which is what a count of 1 shows.
TEST_F(PathIlk, EveryCreateNodeMakesANewNodeInitialisedAlike) {
  qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk = editor.CreateIlk("ilk_path", kTextureCfg);
  ASSERT_TRUE(ilk);
  qvx_CUtilPtr<qvx_CGuiInterfNode> first = ilk->CreateNode();
  qvx_CUtilPtr<qvx_CGuiInterfNode> second = ilk->CreateNode();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.Get(), second.Get());
  for (qvx_CGuiInterfNode *node : {first.Get(), second.Get()}) {
    auto *generic = dynamic_cast<qvx_CEditorGenericNode *>(node);
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->GetRefCnt(), 1);
    EXPECT_EQ(generic->GetInitCnt(), 1);
    EXPECT_EQ(generic->GetInfo(), "cfg.snk:1:8");
    EXPECT_EQ(generic->GetEnv(), &editor.Env());
    ASSERT_NE(generic->GetParam(), nullptr);
    EXPECT_NE(generic->GetParam()->FindField("color"), nullptr);
  }
  // Both nodes hold the same parameter chunk, not a copy each, so a change made to it through one
  // node would show in the other.
  EXPECT_EQ(dynamic_cast<qvx_CEditorGenericNode *>(first.Get())->GetParam(),
            dynamic_cast<qvx_CEditorGenericNode *>(second.Get())->GetParam());
}

TEST_F(PathIlk, UnknownNodeIdentAnswersNull) {
  qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk =
      editor.CreateIlk("ilk_path", "desc = \"T\" path_pat = \"*\" node_ident = \"node_nonesuch\" node_param = {}");
  ASSERT_TRUE(ilk);
  // Taken before the failing call and compared after it, so a pointer left behind on the failure
  // path would show as a difference.
  const int live = qvx_CUtilPtrBase::GetLiveCnt();
  EXPECT_TRUE(ilk->CreateNode().IsNull());
  EXPECT_EQ(qvx_CUtilPtrBase::GetLiveCnt(), live);
  EXPECT_EQ(IdentsOfRecords(), "comp/comp_suppl.unknown_ident@cfg.snk:1:8 ");
}

TEST_F(PathIlk, NewFileIsAByteCopyOfTheTemplate) {
  // The length is passed explicitly because the bytes contain NULs; without it the string would
  // end after the first 8 bytes. The line ends and the byte 1A would also reveal a copy made in
  // text mode.
  const std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR tail\n", 22);
  ASSERT_TRUE(qvx_test::WriteFile(editor.ResDir().Path("tex_template.png"), bytes));
  qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk = editor.CreateIlk("ilk_path", kTextureCfg);
  ASSERT_TRUE(ilk);
  const std::string fresh = out.Path("new.png");
  const std::string existing = out.Path("old.png");
  // Longer than the 22 bytes of the template, so an overwrite in place that failed to shorten the
  // file would leave a tail behind.
  ASSERT_TRUE(qvx_test::WriteFile(existing, "previous content that is longer than the template"));
  ilk->CreateNewFile(fresh.c_str());
  ilk->CreateNewFile(existing.c_str());
  EXPECT_EQ(qvx_test::ReadFile(fresh), bytes);
  EXPECT_EQ(qvx_test::ReadFile(existing), bytes);
  // Besides the contents, the listing matters: no temporary file may remain next to the two
  // targets.
  EXPECT_EQ(out.ListNames(), "new.png old.png");
  EXPECT_EQ(IdentsOfRecords(), "");
}

// Each round makes one step of the copy fail. Whichever step it is, the old content must survive,
// no extra file may remain and an error must be reported.
TEST_F(PathIlk, FailedCopyLeavesTheExistingFileAsItWas) {
  ASSERT_TRUE(qvx_test::WriteFile(editor.ResDir().Path("tex_template.png"), "new template bytes"));
  qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk = editor.CreateIlk("ilk_path", kTextureCfg);
  ASSERT_TRUE(ilk);
  const std::string target = out.Path("old.png");
  const char *points[] = {"open", "write", "flush", "sync", "rename"};
  for (const char *point : points) {
    ASSERT_TRUE(qvx_test::WriteFile(target, "the user's work"));
    editor.Handler().Clear();
    qvx_CUtilFileFaults faults;
    faults.failOpen = std::string(point) == "open";
    // Here 1 makes the first write fail, and 0 leaves writes alone.
    faults.failWriteAt = std::string(point) == "write" ? 1 : 0;
    faults.failFlush = std::string(point) == "flush";
    faults.failSync = std::string(point) == "sync";
    faults.failRename = std::string(point) == "rename";
    {
      // The faults hold for this block alone, so that reading the target back and listing the
      // folder afterwards work normally.
      qvx_CUtilFileFaultScope scope(faults);
      ilk->CreateNewFile(target.c_str());
    }
    EXPECT_EQ(qvx_test::ReadFile(target), "the user's work") << point;
    EXPECT_EQ(out.ListNames(), "old.png") << point;
    // Stops the test when nothing was reported, because the lines below index the first record.
    ASSERT_GE(editor.Handler().GetCnt(qvx_UtilMsgSevError), 1) << point;
    // A failed open hits the template first; every other point fails the new file.
    const std::string report = editor.Handler().GetRecords()[0].msg.FormatReport(2).GetStr();
    EXPECT_NE(report.find(faults.failOpen ? "tex_template.png" : "old.png"), std::string::npos) << report;
    EXPECT_NE(report.find(QVX_UTIL_FILE_FAULT_REASON), std::string::npos) << report;
  }
}

TEST_F(PathIlk, NewFileDoesNothingWithoutItsResource) {
  qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk = editor.CreateIlk("ilk_path", kTextureCfg);
  ASSERT_TRUE(ilk);
  const std::string target = out.Path("new.png");
  ilk->CreateNewFile(target.c_str());
  EXPECT_FALSE(qvx_test::FileExists(target));
  // The finder reports the missing resource; the ilk itself reports nothing.
  EXPECT_EQ(editor.Handler().GetRecords().size(), 1u);
  EXPECT_EQ(editor.Handler().GetCntOf("editor/editor_res_finder.not_found"), 1);

  editor.Handler().Clear();
  ASSERT_TRUE(qvx_test::WriteFile(editor.ResDir().Path("tex_template.png"), "x"));
  // The template now exists, so the one thing that stops the copy is the hidden finder. This case
  // is quiet, unlike a missing resource, which the finder reports.
  editor.Env().SetResFinderHidden(true);
  ilk->CreateNewFile(target.c_str());
  EXPECT_FALSE(qvx_test::FileExists(target));
  EXPECT_EQ(IdentsOfRecords(), "");
}

TEST_F(PathIlk, AfterTheEnvironmentGoesTheAccessorsWorkAndTheRestIsNeutral) {
  // Put in place so that the missing new file at the end is due to the lost environment and not to
  // a missing template.
  ASSERT_TRUE(qvx_test::WriteFile(editor.ResDir().Path("tex_template.png"), "x"));
  qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk;
  {
    // An environment of its own, ending with the block. It shares the editor's handler, so reports
    // made after its end would still be recorded.
    qvx_CEditorEnv env(&editor.Handler(), &editor.Registry(), nullptr, "");
    qvx_CUtilPtr<qvx_CCompObj> obj =
        editor.Registry().CreateObj(&editor.Handler(), "", "ilk_path", "quorvex_c164x12u");
    // The typed pointer takes its own reference, which keeps the ilk alive after obj is gone at
    // the end of the block.
    ilk = static_cast<qvx_CGuiInterfIlk *>(obj->RttiCast(&qvx_UtilRttiDesc_qvx_CGuiInterfIlk));
    ASSERT_TRUE(ilk);
    ilk->Init(&env, editor.ParseCfg(kTextureCfg).Get());
    // The ilk is registered with the environment as a watcher. The environment can go first, and
    // the calls below show that the ilk notices it.
    EXPECT_EQ(env.GetEyeRefCnt(), 1);
  }
  EXPECT_EQ(ilk->GetDesc(), "Texture");
  EXPECT_TRUE(ilk->AllowEditAs());
  EXPECT_EQ(ilk->GetDefaultNewName(), "texture");
  qvx_CUtilStr icon, info;
  ilk->GetIcon(icon, info);
  EXPECT_EQ(icon, "tex.png");
  // This path matches the pattern and would be claimed while the environment lives. Without it the
  // answer is null, and no report is made.
  EXPECT_TRUE(ilk->DetectByPath("/p/textures/a.png").IsNull());
  EXPECT_TRUE(ilk->CreateNode().IsNull());
  const std::string target = out.Path("new.png");
  ilk->CreateNewFile(target.c_str());
  EXPECT_FALSE(qvx_test::FileExists(target));
  EXPECT_EQ(IdentsOfRecords(), "");
}

}  // namespace
