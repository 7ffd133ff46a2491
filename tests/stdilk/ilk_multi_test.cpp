// The multi ilk, through the module's supplier and the ilk interface.

#include <gtest/gtest.h>

#include <string>

#include "qvx_test_editor.h"
#include "qvx_test_files.h"
#include "quorvex_gui_interf/gui_interf_node.h"
#include "quorvex_util/util_file_faults.h"
#include "quorvex_util/util_file_read_cache.h"

namespace {

// Builds the configuration of one ilk_path child. It gives path_pat, node_ident and node_param,
// the keys the path ilk reports when they are missing, so a child made from it adds no reports to
// the handler.
std::string PathChild(const char *desc, const char *pattern) {
  return std::string("{ ident = \"ilk_path\" param = { desc = \"") + desc + "\" path_pat = \"" + pattern +
         "\" node_ident = \"node_generic\" node_param = {} } }";
}

class MultiIlk : public ::testing::Test {
 protected:
  // Gives the description of the ilk that claims the path, or "-" when the answer is null, so a
  // test can tell "nobody" from an ilk whose description is empty. The text is copied into the
  // result while found still holds the ilk.
  std::string DescOf(qvx_CGuiInterfIlk *root, const char *path) {
    qvx_CUtilPtr<qvx_CGuiInterfIlk> found = root->DetectByPath(path);
    return found ? found->GetDesc().GetStr() : "-";
  }

  // Joins the descriptions of the collected leaves in their order, each followed by a space. The
  // expected strings therefore end in a space, and a root without leaves gives "".
  std::string CollectedDescs(qvx_CGuiInterfIlk *root) {
    qvx_CUtilPtrArray<qvx_CGuiInterfIlk> leaves;
    root->CollectIlkArray(leaves);
    std::string descs;
    for (int i = 0; i < leaves.GetCnt(); ++i) descs += std::string(leaves.FetchAt(i)->GetDesc().GetStr()) + " ";
    return descs;
  }

  qvx_test::Editor editor;
};

// For a.doc both NestedDoc and Last match; NestedDoc answers because the nested multi stands
// before Last in child_array. a.bin matches none of the specific patterns and falls through to
// Any.
TEST_F(MultiIlk, FirstChildThatAnswersWinsNestedMultisInTheirPlace) {
  const std::string cfg = "child_array = " + PathChild("First", "*.png") +
                          " { ident = \"ilk_multi\" param = { child_array = " + PathChild("Nested", "*.txt") + " " +
                          PathChild("NestedPng", "*.png") + " " + PathChild("NestedDoc", "*.doc") + " } } " +
                          PathChild("Last", "*.doc") + " " + PathChild("Any", "*");
  qvx_CUtilPtr<qvx_CGuiInterfIlk> root = editor.CreateIlk("ilk_multi", cfg);
  ASSERT_TRUE(root);
  EXPECT_TRUE(editor.Handler().GetRecords().empty());
  struct Case {
    const char *path;
    const char *desc;
  };
  const Case cases[] = {{"a.png", "First"}, {"a.txt", "Nested"}, {"a.doc", "NestedDoc"}, {"a.bin", "Any"}};
  for (const Case &c : cases) EXPECT_EQ(DescOf(root.Get(), c.path), c.desc) << c.path;
  // Collecting does not depend on patterns. NestedPng is listed although First takes every *.png
  // before it, and the nested multi gives its leaves in its own place without being listed itself.
  EXPECT_EQ(CollectedDescs(root.Get()), "First Nested NestedPng NestedDoc Last Any ");
}

// Builds an ilk_snk child that claims *.mat files whose shading field matches the given pattern.
// Children made this way share the path pattern and differ in the condition, so the content of the
// file has to decide between them.
std::string SnkChild(const char *desc, const char *shading) {
  return std::string("{ ident = \"ilk_snk\" param = { desc = \"") + desc +
         "\" path_pat = \"*.mat\" node_ident = \"node_generic\" node_param = {} cond_array = { field_path = "
         "\"shading\" str_cond_pat = \"" + shading + "\" } } }";
}

// Two kinds of one family read the same file in one detection of the root: the second is served
// the first one's read, unless the file changed in between; then it reads anew and decides on
// what the file holds now.
TEST_F(MultiIlk, TheSecondKindOfADetectionSeesAFileChangedAfterTheFirstRead) {
  // The file starts as "glossy", which neither child accepts. The answer can become "Plain" only
  // if the second child really sees the text that the hook wrote in between.
  const qvx_CUtilPtr<qvx_CGuiInterfIlk> root =
      editor.CreateIlk("ilk_multi", "child_array = " + SnkChild("Decal", "decal") + " " + SnkChild("Plain", "opaque"));
  ASSERT_TRUE(root);
  qvx_test::TempDir dir;
  const std::string path = dir.Path("brick.mat");
  // State that the hook reaches through its context pointer, since the lambda captures nothing. It
  // is declared before the fault scope and so outlives it, and the loop below changes it while the
  // hook is installed.
  struct Hook {
    std::string path;
    int opens = 0;
    bool change = false;
  } hook{path};
  qvx_CUtilFileFaults faults;
  faults.hook = [](qvx_EUtilFileFaultPoint point, void *context) {
    Hook &h = *static_cast<Hook *>(context);
    // Between the first kind's read and the second's, another program saves the file.
    if (point == qvx_UtilFileFaultOpen && ++h.opens == 2 && h.change)
      qvx_test::WriteFile(h.path, "shading = \"opaque\"  # saved meanwhile\n");
  };
  faults.hookContext = &hook;
  const qvx_CUtilFileFaultScope scope(faults);
  for (const bool change : {false, true}) {
    ASSERT_TRUE(qvx_test::WriteFile(path, "shading = \"glossy\"\n"));
    // Reset after the file is written, so that the count covers just the opens of the detection
    // that follows.
    hook.opens = 0;
    hook.change = change;
    // One cache object stands for one detection. A new one in each round starts with nothing to
    // serve and a served count of zero.
    const qvx_CUtilFileReadCache cache;
    EXPECT_EQ(DescOf(root.Get(), path.c_str()), change ? "Plain" : "-");
    // Being served from the cache does not save the open: the second kind opens the file in both
    // rounds, and that open is the moment at which the hook makes its change.
    EXPECT_EQ(hook.opens, 2);
    // Unchanged, the second kind takes the first one's read, which counts as one served file.
    // Changed, the stored read no longer fits the file and nothing is served.
    EXPECT_EQ(cache.GetServedFileCnt(), change ? 0 : 1);
  }
  EXPECT_TRUE(editor.Handler().GetRecords().empty());
}

TEST_F(MultiIlk, NeverAnswersItselfAndDescribesNothing) {
  qvx_CUtilPtr<qvx_CGuiInterfIlk> root = editor.CreateIlk("ilk_multi", "child_array = " + PathChild("Png", "*.png"));
  ASSERT_TRUE(root);
  EXPECT_TRUE(root->DetectByPath("a.jpg").IsNull());
  EXPECT_TRUE(root->DetectByChunk(editor.ParseCfg("x = 1").Get()).IsNull());
  EXPECT_EQ(root->GetDesc(), "");
  // Filled beforehand, so the check below shows that GetIcon empties the icon instead of leaving
  // it alone.
  qvx_CUtilStr icon("i"), info("j");
  root->GetIcon(icon, info);
  EXPECT_EQ(icon, "");
  EXPECT_FALSE(root->AllowEditAs());
  EXPECT_EQ(root->GetDefaultNewName(), "");
  EXPECT_TRUE(root->CreateNode().IsNull());
  EXPECT_TRUE(root->CreateProp().IsNull());
  EXPECT_FALSE(root->CanCreateNewFile());
  EXPECT_STREQ(static_cast<qvx_CUtilRttiBase *>(root.Get())->RttiTypeName(), "qvx_CGuiInterfIlk");
}

// Two of the four children are bad. Creation goes on past both, so the good child behind them is
// still collected and still detects paths.
TEST_F(MultiIlk, ChildrenThatCannotBeCreatedAreSkippedAfterTheirReports) {
  const std::string cfg = "child_array = " + PathChild("A", "*.a") +
                          "\n{ ident = \"ilk_nonesuch\" param = {} }\n{ param = {} }\n" + PathChild("B", "*.b");
  qvx_CUtilPtr<qvx_CGuiInterfIlk> root = editor.CreateIlk("ilk_multi", cfg);
  ASSERT_TRUE(root);
  EXPECT_EQ(CollectedDescs(root.Get()), "A B ");
  EXPECT_EQ(DescOf(root.Get(), "x.b"), "B");
  const std::vector<qvx_CEditorMsgHandler::Record> &records = editor.Handler().GetRecords();
  // Three reports for two bad children: the unknown ident gives one, and the child without an
  // ident gives two.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].msg.m_ident, "comp/comp_suppl.unknown_ident");
  // Column 11 of the second line is the opening quote of "ilk_nonesuch": the report points at the
  // ident's value, not at the child's brace.
  EXPECT_EQ(records[0].msg.GetLocation(), "cfg.snk:2:11");
  // A child without "ident": the missing key, then the empty ident nobody knows.
  EXPECT_EQ(records[1].msg.m_ident, "util/snk/util_snk_extract.missing_key");
  EXPECT_EQ(records[1].msg.GetLocation(), "cfg.snk:3:1");
  EXPECT_EQ(records[2].msg.m_ident, "comp/comp_suppl.unknown_ident");
}

TEST_F(MultiIlk, UnknownKeysAreReportedAndTheChildrenStillCreated) {
  qvx_CUtilPtr<qvx_CGuiInterfIlk> root = editor.CreateIlk(
      "ilk_multi",
      "extra = 1\nchild_array = { ident = \"ilk_path\" other = 2 param = { path_pat = \"*\" node_ident = \"n\" "
      "node_param = {} } }\n");
  ASSERT_TRUE(root);
  EXPECT_EQ(editor.Handler().GetCntOf("util/snk/util_snk_extract.unknown_key"), 2);
  EXPECT_EQ(editor.Handler().GetRecords()[0].msg.GetLocation(), "cfg.snk:1:1");
  // Column 36 is where the key other begins inside the child, so an unknown key is located by its
  // name and not by its value.
  EXPECT_EQ(editor.Handler().GetRecords()[1].msg.GetLocation(), "cfg.snk:2:36");
  EXPECT_FALSE(root->DetectByPath("anything").IsNull());
}

// A child_array that is present but empty is a valid choice and stays quiet; leaving the key out
// is reported once. Either way a working ilk comes back that claims nothing.
TEST_F(MultiIlk, EmptyOrMissingChildArrayLeavesNoChildren) {
  for (const char *cfg : {"child_array =", ""}) {
    // The handler belongs to the fixture and keeps its records between rounds, so the count at the
    // end needs a fresh start.
    editor.Handler().Clear();
    qvx_CUtilPtr<qvx_CGuiInterfIlk> root = editor.CreateIlk("ilk_multi", cfg);
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->DetectByPath("a").IsNull());
    EXPECT_TRUE(root->DetectByChunk(editor.ParseCfg("a = 1").Get()).IsNull());
    EXPECT_EQ(CollectedDescs(root.Get()), "");
    qvx_CUtilSet<qvx_CUtilStr> set;
    root->SelfTest(set);
    EXPECT_EQ(set.GetCnt(), 0);
    EXPECT_EQ(editor.Handler().GetCntOf("util/snk/util_snk_extract.missing_key"), cfg[0] ? 0 : 1) << cfg;
  }
}

TEST_F(MultiIlk, DropsItsChildrenWhenItGoes) {
  // Declared outside the block so that the array outlives the root and can show what the root
  // released.
  qvx_CUtilPtrArray<qvx_CGuiInterfIlk> leaves;
  {
    qvx_CUtilPtr<qvx_CGuiInterfIlk> root = editor.CreateIlk("ilk_multi", "child_array = " + PathChild("A", "*"));
    ASSERT_TRUE(root);
    root->CollectIlkArray(leaves);
    ASSERT_EQ(leaves.GetCnt(), 1);
    // One reference is held by the root for its child and one by the array. When the root goes,
    // the count must fall to the array's own.
    EXPECT_EQ(leaves.FetchAt(0)->GetRefCnt(), 2);
  }
  EXPECT_EQ(leaves.FetchAt(0)->GetRefCnt(), 1);
}

}  // namespace
