#include <gtest/gtest.h>

#include <string>

#include "editor/editor_msg_handler.h"
#include "quorvex_util/util_snk_access.h"
#include "snk_test_util.h"

namespace {

using snk_test::FirstReport;
using snk_test::Show;

const char kDoc[] =
    "header = { kind = \"mesh\" }\n"
    "lods = { file = \"a\" } { file = \"b\" } { file = \"c\" }\n"
    "name = \"x\"\n"
    "nums = 1 2\n"
    "empty =\n";

class SnkAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    m_doc = snk_test::Read(kDoc, nullptr);
    ASSERT_TRUE(m_doc);
  }
  qvx_CUtilPtr<qvx_CUtilSnkField> Access(const char *path, bool reportMissing, bool create) {
    return qvx_CUtilSnkAccessTree::AccessFieldVal(m_handler.Get(), "cfg.snk:7:3", m_doc.Get(), path, reportMissing,
                                                  create);
  }

  qvx_CUtilPtr<qvx_CEditorMsgHandler> m_handler{new qvx_CEditorMsgHandler(nullptr)};
  qvx_CUtilPtr<qvx_CUtilSnkChunk> m_doc;
};

TEST_F(SnkAccess, FindsFieldsAlongPaths) {
  struct Case {
    const char *path;
    const char *value;  // the field's one string, or null when no field is found
    const char *report;  // with reportMissing; "none" when nothing is reported
  };
  const Case cases[] = {
      {"name", "x", "none"},
      {"header/kind", "mesh", "none"},
      {"lods/file", "a", "none"},
      {"lods[0]/file", "a", "none"},
      {"lods[2]/file", "c", "none"},
      {"missing", nullptr, "util/snk/util_snk_access.missing_field @ cfg.snk:7:3"},
      {"header/missing", nullptr, "util/snk/util_snk_access.missing_field @ cfg.snk:7:3"},
      {"missing/kind", nullptr, "util/snk/util_snk_access.missing_field @ cfg.snk:7:3"},
      {"name/kind", nullptr, "util/snk/util_snk_access.missing_field @ cfg.snk:7:3"},  // no chunk in "name"
      {"", nullptr, "none"},
  };
  for (const Case &c : cases) {
    for (bool reportMissing : {false, true}) {
      qvx_CUtilPtr<qvx_CUtilSnkField> field = Access(c.path, reportMissing, false);
      if (c.value) {
        ASSERT_TRUE(field) << c.path;
        EXPECT_EQ(qvx_CUtilSnkAccess::GetStr(m_handler.Get(), field.Get(), ""), c.value) << c.path;
      } else {
        EXPECT_FALSE(field) << c.path;
      }
      EXPECT_EQ(FirstReport(*m_handler), reportMissing ? c.report : "none") << c.path << " " << reportMissing;
      m_handler->Clear();
    }
  }
  EXPECT_FALSE(qvx_CUtilSnkAccessTree::AccessFieldVal(m_handler.Get(), "i", nullptr, "name", false, true));
  EXPECT_EQ(FirstReport(*m_handler), "none");
  EXPECT_FALSE(qvx_CUtilSnkAccessTree::AccessFieldVal(m_handler.Get(), "i", nullptr, "name", true, false));
  EXPECT_EQ(FirstReport(*m_handler), "util/snk/util_snk_access.missing_field @ i");
}

TEST_F(SnkAccess, MalformedPathsAreErrors) {
  const char *const paths[] = {"lods[3]/file", "lods[99999999999]/file", "lods[2147483648]/file", "lods[01]/file",
                               "lods[]/file",  "lods[x]/file",           "lods[1/file",           "lods[1]x/file",
                               "name[0]",      "/name",                  "name/",                 "header//kind",
                               "a b",          "1a",                     "true",                  "header/kind[0]",
                               "lods[-1]/file"};
  for (const char *path : paths) {
    for (bool create : {false, true}) {
      EXPECT_FALSE(Access(path, false, create)) << path;
      EXPECT_EQ(FirstReport(*m_handler), "util/snk/util_snk_access.bad_path @ cfg.snk:7:3") << path;
      ASSERT_EQ(m_handler->GetRecords().size(), 1u) << path;
      EXPECT_NE(std::string(m_handler->GetRecords()[0].msg.FormatText().GetStr()).find(path), std::string::npos);
      m_handler->Clear();
    }
  }
  // Nothing was made on the way.
  EXPECT_EQ(Show(m_doc.Get()),
            "header = {kind = \"mesh\"} lods = {file = \"a\"} {file = \"b\"} {file = \"c\"} name = \"x\" nums = 1 2 "
            "empty =\n");
}

TEST_F(SnkAccess, CreateMakesWhatIsMissingOnce) {
  qvx_CUtilPtr<qvx_CUtilSnkField> made = Access("new/deep/leaf", false, true);
  ASSERT_TRUE(made);
  qvx_CUtilSnkAccess::SetStr(made.Get(), "v");
  EXPECT_EQ(Access("new/deep/leaf", false, true), made);
  qvx_CUtilSnkAccess::SetStr(Access("nums/x", false, true).Get(), "in nums");
  qvx_CUtilSnkAccess::SetStr(Access("lods[1]/file", false, true).Get(), "B");
  qvx_CUtilSnkAccess::SetStr(Access("lods[2]/extra", false, true).Get(), "e");
  qvx_CUtilSnkAccess::SetStr(Access("name", false, true).Get(), "renamed");
  EXPECT_EQ(FirstReport(*m_handler), "none");
  EXPECT_EQ(Show(m_doc.Get()),
            "header = {kind = \"mesh\"} lods = {file = \"a\"} {file = \"B\"} {file = \"c\" extra = \"e\"} "
            "name = \"renamed\" nums = 1 2 {x = \"in nums\"} empty = new = {deep = {leaf = \"v\"}}\n");
  // Never a second chunk on a step.
  EXPECT_FALSE(Access("lods[3]/file", false, true));
  EXPECT_EQ(FirstReport(*m_handler), "util/snk/util_snk_access.bad_path @ cfg.snk:7:3");
  EXPECT_EQ(m_doc->FindField("lods")->GetChunkCnt(), 3);
}

TEST_F(SnkAccess, QuestionsAboutOneField) {
  struct Case {
    const char *name;  // null for a null field
    bool onlyInt, onlyFloat, onlyStr, onlyChunk, singleStr;
  };
  const Case cases[] = {
      {nullptr, true, true, true, true, false}, {"empty", true, true, true, true, false},
      {"nums", true, false, false, false, false}, {"name", false, false, true, false, true},
      {"lods", false, false, false, true, false}, {"mixed", false, false, false, false, false},
      {"strs", false, false, true, false, false}, {"f", false, true, false, false, false},
  };
  m_doc->ObtainField("mixed")->AddInt(1);
  m_doc->ObtainField("mixed")->AddStr("s");
  m_doc->ObtainField("strs")->AddStr("s");
  m_doc->ObtainField("strs")->AddStr("t");
  m_doc->ObtainField("f")->AddFloat(1);
  for (const Case &c : cases) {
    qvx_CUtilSnkField *field = c.name ? m_doc->FindField(c.name) : nullptr;
    const std::string name = c.name ? c.name : "null";
    EXPECT_EQ(qvx_CUtilSnkAccess::IsOnlyInt(field), c.onlyInt) << name;
    EXPECT_EQ(qvx_CUtilSnkAccess::IsOnlyFloat(field), c.onlyFloat) << name;
    EXPECT_EQ(qvx_CUtilSnkAccess::IsOnlyStr(field), c.onlyStr) << name;
    EXPECT_EQ(qvx_CUtilSnkAccess::IsOnlyChunk(field), c.onlyChunk) << name;
    EXPECT_EQ(qvx_CUtilSnkAccess::IsSingleStr(field), c.singleStr) << name;
    const qvx_CUtilStr got = qvx_CUtilSnkAccess::GetStr(m_handler.Get(), field, "def");
    EXPECT_EQ(got, c.singleStr ? "x" : "def") << name;
    const bool reported = field && !c.singleStr;
    EXPECT_EQ(m_handler->GetRecords().size(), reported ? 1u : 0u) << name;
    if (reported) {
      EXPECT_EQ(FirstReport(*m_handler), "util/snk/util_snk_access.not_single_str @ " +
                                             std::string(field->GetInfo().GetStr()))
          << name;
    }
    m_handler->Clear();
  }
  EXPECT_EQ(qvx_CUtilSnkAccess::GetStr(m_handler.Get(), m_doc->FindField("nums"), "def"), "def");
  EXPECT_EQ(FirstReport(*m_handler), "util/snk/util_snk_access.not_single_str @ doc.snk:4:1");
}

TEST_F(SnkAccess, SetStrReplacesEveryValue) {
  qvx_CUtilSnkField *lods = m_doc->FindField("lods");
  for (int i = 0; i < lods->GetChunkCnt(); ++i) ASSERT_TRUE(lods->GetChunkAt(i)->FindField("file"));
  const int liveBefore = qvx_CUtilPtrBase::GetLiveCnt();
  qvx_CUtilSnkAccess::SetStr(lods, "only");
  EXPECT_EQ(qvx_CUtilPtrBase::GetLiveCnt() - liveBefore, -6);  // three chunks, each with its field
  EXPECT_TRUE(qvx_CUtilSnkAccess::IsSingleStr(lods));
  qvx_CUtilSnkField *name = m_doc->FindField("name");
  qvx_CUtilSnkAccess::SetStr(name, name->GetStrArray()[0]);  // its own string
  EXPECT_EQ(name->GetStrAt(0), "x");
  qvx_CUtilSnkAccess::SetStr(nullptr, "ignored");
}

}  // namespace
