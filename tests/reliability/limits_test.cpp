// The limits on outside input, at the editor's entrance: each holds at its value and refuses
// one past it, for what the module reads (documents it detects, its path patterns) and for the
// editor's configuration. The limits themselves: qvx_UtilFileMaxSize (util_file.h),
// qvx_UtilSnkMaxDepth (util_snk_chunk.h), qvx_UtilWildcardMaxPatternLen (util_wildcard.h).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editor/editor_msg_handler.h"
#include "editor/editor_session.h"
#include "qvx_test_editor.h"
#include "qvx_test_files.h"
#include "quorvex_util/util_file.h"
#include "quorvex_util/util_snk_chunk.h"
#include "quorvex_util/util_wildcard.h"

namespace {

namespace fs = std::filesystem;

// A file of exactly size bytes: text, then a comment that a sparse tail of zero bytes fills.
std::string WriteSized(const std::string &path, const std::string &text, std::int64_t size) {
  EXPECT_TRUE(qvx_test::WriteFile(path, text + "\n#"));
  fs::resize_file(fs::u8path(path), static_cast<std::uintmax_t>(size));
  return path;
}

std::string Nested(int depth) {
  std::string doc;
  for (int i = 0; i < depth; ++i) doc += "a = {";
  return doc + std::string(static_cast<std::size_t>(depth), '}');
}

class Limits : public ::testing::Test {
 protected:
  std::string Idents() {
    std::string idents;
    for (const qvx_CEditorMsgHandler::Record &record : editor.Handler().GetRecords())
      idents += std::string(record.msg.m_ident.GetStr()) + " ";
    return idents;
  }

  qvx_test::Editor editor;
  qvx_test::TempDir dir;
};

TEST_F(Limits, DetectionReadsADocumentUpToTheFileSizeLimit) {
  qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk = editor.CreateIlk(
      "ilk_snk", "desc = \"Big\" path_pat = \"*.doc\" cond_array = { field_path = \"kind\" str_cond_pat = \"big\" }");
  ASSERT_TRUE(ilk);
  const std::string atLimit = WriteSized(dir.Path("at.doc"), "kind = \"big\"", qvx_UtilFileMaxSize);
  const std::string pastLimit = WriteSized(dir.Path("past.doc"), "kind = \"big\"", qvx_UtilFileMaxSize + 1);
  EXPECT_EQ(ilk->DetectByPath(atLimit.c_str()).Get(), ilk.Get());
  EXPECT_TRUE(ilk->DetectByPath(pastLimit.c_str()).IsNull());
  // Detection is silent: the refused file is not claimed, and nobody is told.
  EXPECT_EQ(Idents(), "");
}

TEST_F(Limits, TheEditorsConfigurationIsReadUpToTheFileSizeLimit) {
  const std::string cfg = "module_array = { name = \"quorvex_gui_stdilk\" ident_array = { ident = \"ilk_multi\" } }\n"
                          "root = { ident = \"ilk_multi\" param = { child_array = } }";
  for (const std::int64_t size : {qvx_UtilFileMaxSize, qvx_UtilFileMaxSize + 1}) {
    const qvx_CUtilPtr<qvx_CEditorMsgHandler> handler(new qvx_CEditorMsgHandler(nullptr));
    qvx_CEditorSession session(handler.Get());
    const bool loaded = session.Load(WriteSized(dir.Path("editor.snk"), cfg, size), qvx_CEditorSessionOptions());
    EXPECT_EQ(loaded, size == qvx_UtilFileMaxSize) << size;
    EXPECT_EQ(handler->GetCntOf("util/stream/util_file.too_large"), size == qvx_UtilFileMaxSize ? 0 : 1) << size;
  }
}

TEST_F(Limits, DocumentsNestUpToTheDepthLimit) {
  // The condition follows the field path down to the deepest chunk.
  std::string deepest;
  for (int i = 0; i < qvx_UtilSnkMaxDepth; ++i) deepest += i ? "/a" : "a";
  qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk = editor.CreateIlk(
      "ilk_snk", "desc = \"Deep\" path_pat = \"*.doc\"\n"
                 "cond_array = { field_path = \"" + deepest + "\" chunk_cnt = 1 }");
  ASSERT_TRUE(ilk);
  ASSERT_TRUE(qvx_test::WriteFile(dir.Path("at.doc"), Nested(qvx_UtilSnkMaxDepth)));
  ASSERT_TRUE(qvx_test::WriteFile(dir.Path("past.doc"), Nested(qvx_UtilSnkMaxDepth + 1)));
  EXPECT_EQ(ilk->DetectByPath(dir.Path("at.doc").c_str()).Get(), ilk.Get());
  EXPECT_TRUE(ilk->DetectByPath(dir.Path("past.doc").c_str()).IsNull());
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> chunk = editor.ParseCfg(Nested(qvx_UtilSnkMaxDepth), "at.doc");
  EXPECT_EQ(ilk->DetectByChunk(chunk.Get()).Get(), ilk.Get());
  EXPECT_EQ(Idents(), "");
}

// The deepest configuration the depth limit lets through: multi ilks inside multi ilks, two
// levels of chunks each, a path ilk at the bottom. Init, detection and collection recurse once
// per multi ilk, inside the editor's thread's stack (1 MiB by default on 32-bit Windows).
TEST_F(Limits, MultiIlksNestAsDeepAsAConfigurationCan) {
  const int multiCnt = (qvx_UtilSnkMaxDepth - 3) / 2;
  std::string cfg;
  for (int i = 0; i < multiCnt; ++i) cfg += "child_array = { ident = \"ilk_multi\" param = {\n";
  cfg += "child_array = { ident = \"ilk_path\" param = { desc = \"Bottom\" path_pat = \"*.png\""
         " node_ident = \"node_generic\" node_param = {} } }\n";
  for (int i = 0; i < multiCnt; ++i) cfg += "} }\n";
  qvx_CUtilPtr<qvx_CGuiInterfIlk> root = editor.CreateIlk("ilk_multi", cfg);
  ASSERT_TRUE(root);
  EXPECT_EQ(Idents(), "");
  const qvx_CUtilPtr<qvx_CGuiInterfIlk> found = root->DetectByPath("/assets/a.png");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->GetDesc(), "Bottom");
  qvx_CUtilPtrArray<qvx_CGuiInterfIlk> leaves;
  root->CollectIlkArray(leaves);
  EXPECT_EQ(leaves.GetCnt(), 1);
}

TEST_F(Limits, PathPatternsMatchUpToTheLengthLimit) {
  const std::string middle(static_cast<std::size_t>(qvx_UtilWildcardMaxPatternLen - 2), 'a');
  const std::string path = "/assets/x" + middle + "y";
  for (const int len : {qvx_UtilWildcardMaxPatternLen, qvx_UtilWildcardMaxPatternLen + 1}) {
    editor.Handler().Clear();
    const std::string pattern = "*" + middle + (len > qvx_UtilWildcardMaxPatternLen ? "y*" : "*");
    ASSERT_EQ(static_cast<int>(pattern.size()), len);
    qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk = editor.CreateIlk(
        "ilk_path", "path_pat = \"" + pattern + "\" node_ident = \"node_generic\" node_param = {}");
    ASSERT_TRUE(ilk);
    const bool claimed = ilk->DetectByPath(path.c_str()).Get() == ilk.Get();
    EXPECT_EQ(claimed, len == qvx_UtilWildcardMaxPatternLen) << len;
    EXPECT_EQ(Idents(), len == qvx_UtilWildcardMaxPatternLen ? "" : "util/wildcard/util_wildcard.bad_pattern ") << len;
  }
}

}  // namespace
