// The editor fixture that the ilk suites use (tests/support/qvx_test_editor.h): what it wires
// together, its helpers, and what it releases. It does not rely on the module's ilks.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "editor/node/editor_node.h"
#include "editor/prop/editor_prop.h"
#include "editor/editor_generic_suppl.h"
#include "qvx_test_editor.h"
#include "qvx_test_files.h"
#include "quorvex_util/util_stream.h"

namespace {

// An ilk that only records its Init.
class TestIlk : public qvx_CGuiInterfIlk {
 public:
  // Counts the calls and keeps the arguments, so that a test can tell that Init ran once and what
  // it was given.
  void Init(qvx_CGuiInterfEnv *env, qvx_CUtilSnkChunk *chunk) override {
    ++initCnt;
    initEnv = env;
    // The counted pointer holds on to the chunk, since the test reads initChunk after CreateIlk
    // has returned.
    initChunk = chunk;
  }
  qvx_CUtilPtr<qvx_CGuiInterfIlk> DetectByPath(const qvx_CUtilStr &) override { return nullptr; }

  int initCnt = 0;
  qvx_CGuiInterfEnv *initEnv = nullptr;
  qvx_CUtilPtr<qvx_CUtilSnkChunk> initChunk;
};

// One supplier under two idents. "test_ilk" yields an ilk; every other ident yields a plain
// qvx_CCompObj, which drives CreateIlk into its "not an ilk" path.
class TestSuppl : public qvx_CCompSuppl {
 public:
  qvx_CUtilPtr<qvx_CCompObj> CreateObj(qvx_CUtilMsgHandler *, const qvx_CUtilStr &info, const qvx_CUtilStr &ident,
                                        const qvx_CUtilStr &version) override {
    lastInfo = info;
    lastVersion = version;
    if (ident == "test_ilk") return qvx_CUtilPtr<qvx_CCompObj>(new TestIlk);
    return qvx_CUtilPtr<qvx_CCompObj>(new qvx_CCompObj);
  }
  qvx_CUtilStr lastInfo, lastVersion;
};

TEST(EditorTestFixture, EnvironmentHoldsTheFixturesPieces) {
  qvx_test::Editor editor;
  qvx_CEditorEnv &env = editor.Env();
  EXPECT_EQ(env.GetMsgHandler(), &editor.Handler());
  EXPECT_EQ(env.GetCompSuppl(), &editor.Registry());
  EXPECT_EQ(env.GetResFinder(), &editor.ResFinder());

  // The module's supplier serves its three idents; the host's generic one the other two.
  qvx_CCompSuppl *moduleSuppl = editor.Registry().GetSuppl("ilk_path");
  // Must stop here on null: the two comparisons below would also hold if none of the idents were
  // registered.
  ASSERT_NE(moduleSuppl, nullptr);
  EXPECT_EQ(editor.Registry().GetSuppl("ilk_snk"), moduleSuppl);
  EXPECT_EQ(editor.Registry().GetSuppl("ilk_multi"), moduleSuppl);
  // Three idents of the module and two of the host: an ident registered beside them changes this
  // count, here and in the DestroyEnv test.
  EXPECT_EQ(editor.Registry().GetCnt(), 5);
  qvx_CUtilPtr<qvx_CCompObj> node =
      qvx_CompSupplObj(env.GetMsgHandler(), "", env.GetCompSuppl(), "node_generic", "quorvex_c164x12u");
  qvx_CUtilPtr<qvx_CCompObj> prop =
      qvx_CompSupplObj(env.GetMsgHandler(), "", env.GetCompSuppl(), "prop_generic", "quorvex_c164x12u");
  // The casts show which class each ident leads to; a supplier that returned some other object
  // would still give a non-null pointer.
  EXPECT_NE(dynamic_cast<qvx_CEditorGenericNode *>(node.Get()), nullptr);
  EXPECT_NE(dynamic_cast<qvx_CEditorGenericProp *>(prop.Get()), nullptr);

  // The finder looks in the fixture's one folder.
  ASSERT_EQ(editor.ResFinder().GetResFolderCnt(), 1);
  // Written after the fixture was built, so the finder has to look in the folder when it is asked.
  ASSERT_TRUE(qvx_test::WriteFile(editor.ResDir().Path("new.png"), "png bytes"));
  qvx_CUtilStr path;
  qvx_CUtilPtr<qvx_CUtilStream> stream;
  bool isOverride = false;
  env.GetResFinder()->OpenRes("", "new.png", true, false, path, stream, isOverride, 0);
  ASSERT_TRUE(stream);
  int size = 0;
  const char *content = stream->GetMemContent(&size);
  // Built from pointer and size, so the content needs no closing zero and extra bytes would show.
  EXPECT_EQ(std::string(content, static_cast<std::size_t>(size)), "png bytes");
  EXPECT_TRUE(editor.Handler().GetRecords().empty());
}

TEST(EditorTestFixture, ParseCfgLocatesTheTreeInItsSourceAndFailsOnABadText) {
  qvx_test::Editor editor;
  qvx_CUtilPtr<qvx_CUtilSnkChunk> cfg = editor.ParseCfg("desc = \"Mesh\"\nnode_param = {\n  a = 1\n}\n");
  ASSERT_TRUE(cfg);
  EXPECT_EQ(cfg->GetFieldCnt(), 2);
  EXPECT_EQ(cfg->GetSource(), "cfg.snk");
  ASSERT_NE(cfg->FindField("node_param"), nullptr);
  EXPECT_EQ(cfg->FindField("node_param")->GetInfo(), "cfg.snk:2:1");
  EXPECT_EQ(editor.ParseCfg("a = 1", "other.snk")->GetSource(), "other.snk");

  qvx_CUtilPtr<qvx_CUtilSnkChunk> bad;
  // ParseCfg reports a bad text as a test failure. The macro catches it and demands exactly one,
  // with the source's name in its text; the handler's records therefore stay empty below.
  EXPECT_NONFATAL_FAILURE(bad = editor.ParseCfg("desc = \"Mesh\"\nicon = {\n"), "cfg.snk:");
  EXPECT_TRUE(bad.IsNull());
  EXPECT_TRUE(editor.Handler().GetRecords().empty());
}

TEST(EditorTestFixture, CreateIlkCreatesThroughTheEnvironmentAndInitsWithTheParsedText) {
  qvx_test::Editor editor;
  // The test holds its own reference, because it reads lastInfo and lastVersion from the supplier
  // afterwards.
  qvx_CUtilPtr<TestSuppl> suppl(new TestSuppl);
  editor.Registry().Register("test_ilk", suppl.Get());
  editor.Registry().Register("test_other", suppl.Get());

  qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk = editor.CreateIlk("test_ilk", "desc = \"Picture\"\n");
  ASSERT_TRUE(ilk);
  TestIlk *testIlk = dynamic_cast<TestIlk *>(ilk.Get());
  ASSERT_NE(testIlk, nullptr);
  EXPECT_EQ(testIlk->initCnt, 1);
  EXPECT_EQ(testIlk->initEnv, &editor.Env());
  ASSERT_TRUE(testIlk->initChunk);
  EXPECT_NE(testIlk->initChunk->FindField("desc"), nullptr);
  // The supplier is told where the configuration starts, and the version tag that CreateIlk passes
  // along.
  EXPECT_EQ(suppl->lastInfo, "cfg.snk:1:1");
  EXPECT_EQ(suppl->lastVersion, "quorvex_c164x12u");

  // An unknown ident is no test failure: it gives null and one record in the handler, so tests can
  // check the message itself.
  EXPECT_TRUE(editor.CreateIlk("nonesuch", "").IsNull());
  ASSERT_EQ(editor.Handler().GetRecords().size(), 1u);
  EXPECT_EQ(editor.Handler().GetRecords()[0].msg.m_ident, "comp/comp_suppl.unknown_ident");

  qvx_CUtilPtr<qvx_CGuiInterfIlk> notIlk;
  // Here the object is created but has the wrong type, which is a failure of the test's setup, so
  // it is raised through gtest and null is returned.
  EXPECT_NONFATAL_FAILURE(notIlk = editor.CreateIlk("test_other", ""), "not an ilk");
  EXPECT_TRUE(notIlk.IsNull());
}

// Counts how often its target reports that it is gone, so a second notice would show as well as a
// missing one.
class GoneLink : public qvx_CUtilEyeRef {
 public:
  void EyeNotifTargetGone() override { ++goneCnt; }
  int goneCnt = 0;
};

TEST(EditorTestFixture, DestroyEnvTellsTheObserversAndKeepsHandlerAndRegistry) {
  qvx_test::Editor editor;
  GoneLink link;
  link.EyeAttachTo(&editor.Env());
  editor.DestroyEnv();
  EXPECT_EQ(link.goneCnt, 1);
  EXPECT_EQ(link.EyeGetTarget(), nullptr);
  EXPECT_EQ(editor.Registry().GetCnt(), 5);
  // One reference left means that the environment has given back any hold it had on the handler.
  EXPECT_EQ(editor.Handler().GetRefCnt(), 1);
}

TEST(EditorTestFixture, ReleasesTheModulesSuppliersAndTellsTheEnvironmentsObservers) {
  // Both are declared outside the block, so that they outlive the fixture and can be looked at
  // after its destructor has run.
  qvx_CUtilPtr<qvx_CCompSuppl> moduleSuppl;
  GoneLink link;
  {
    qvx_test::Editor editor;
    moduleSuppl = editor.Registry().GetSuppl("ilk_snk");
    link.EyeAttachTo(&editor.Env());
  }
  ASSERT_TRUE(moduleSuppl);
  // The one reference is the test's own pointer; a higher count would mean that the registry or
  // the fixture had kept the supplier.
  EXPECT_EQ(moduleSuppl->GetRefCnt(), 1);
  EXPECT_EQ(link.goneCnt, 1);
  EXPECT_EQ(link.EyeGetTarget(), nullptr);
}

}  // namespace
