/*
 * Checks the lookup of fields by slash-separated paths, the creation of what such a path lacks,
 * and the questions and string calls for a single field. The tests start from a small text
 * document that is parsed anew for each of them, and compare reports as an identifier plus a
 * location. Where a call must leave the tree alone, a copy is taken first and compared afterwards.
 * Tests that run through a table of cases clear the shared message handler between cases, because
 * the report checks look at the first record.
 */
#include <gtest/gtest.h>

#include <string>

#include "editor/editor_msg_handler.h"
#include "quorvex_util/util_snk_access.h"
#include "quorvex_util/util_snk_work.h"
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

// gtest builds a new fixture for each test, so changes to m_doc and reports left in the handler do
// not reach the next one.
class SnkAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    m_doc = snk_test::Read(kDoc, nullptr);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use m_doc
    // without a null check.
    ASSERT_TRUE(m_doc);
  }
  // The location differs from doc.snk, the source of the parsed document, so a matching report
  // shows that the caller's text was used and not a field's own position.
  qvx_CUtilPtr<qvx_CUtilSnkField> Access(const char *path, bool reportMissing, bool create) {
    return qvx_CUtilSnkAccessTree::AccessFieldVal(m_handler.Get(), "cfg.snk:7:3", m_doc.Get(), path, reportMissing,
                                                  create);
  }

  qvx_CUtilPtr<qvx_CEditorMsgHandler> m_handler{new qvx_CEditorMsgHandler(nullptr)};
  qvx_CUtilPtr<qvx_CUtilSnkChunk> m_doc;
};

// What a path answers without create, with and without a report of what is missing.
TEST_F(SnkAccess, FindsFieldsAndTellsMissingFromMalformed) {
  enum Answer { kFound, kMissing, kMalformed };
  struct Case {
    const char *path;
    Answer answer;
    const char *value;  // the field's one string, when found
  };
  // A step without an index takes chunk 0, so "lods/file" and "lods[0]/file" both give "a". The
  // index limit is the range of int: 2147483647 is well formed and merely past the three chunks,
  // while 2147483648 no longer fits and makes the path malformed.
  const Case cases[] = {
      {"name", kFound, "x"},
      {"header/kind", kFound, "mesh"},
      {"lods/file", kFound, "a"},
      {"lods[0]/file", kFound, "a"},
      {"lods[2]/file", kFound, "c"},
      // Missing: quiet unless asked, wherever the walk ends.
      {"missing", kMissing, nullptr},
      {"header/missing", kMissing, nullptr},
      {"missing/kind", kMissing, nullptr},
      {"missing[4]/kind", kMissing, nullptr},
      {"name/kind", kMissing, nullptr},  // a step into a field without chunks
      {"nums/x", kMissing, nullptr},
      {"lods[3]/file", kMissing, nullptr},  // an index past the last chunk
      {"header[1]/kind", kMissing, nullptr},
      {"empty[0]/x", kMissing, nullptr},
      {"lods[2147483647]/file", kMissing, nullptr},
      // Malformed as text: always an error, whatever the tree holds.
      {"lods[99999999999]/file", kMalformed, nullptr},
      {"lods[2147483648]/file", kMalformed, nullptr},
      {"lods[01]/file", kMalformed, nullptr},
      {"lods[]/file", kMalformed, nullptr},
      {"lods[x]/file", kMalformed, nullptr},
      {"lods[-1]/file", kMalformed, nullptr},
      {"lods[1/file", kMalformed, nullptr},
      {"lods[1]x/file", kMalformed, nullptr},
      {"name[0]", kMalformed, nullptr},  // an index on the last step
      {"header/kind[0]", kMalformed, nullptr},
      {"missing[0]", kMalformed, nullptr},
      {"/name", kMalformed, nullptr},
      {"name/", kMalformed, nullptr},
      {"header//kind", kMalformed, nullptr},
      {"a b", kMalformed, nullptr},
      {"1a", kMalformed, nullptr},
      {"true", kMalformed, nullptr},
  };
  // Neither a lookup without create nor a refused path with create may touch the tree; the one
  // comparison after both loops covers the two.
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> before = qvx_CUtilSnkWork::CreateChunkCopy(m_doc.Get());
  for (const Case &c : cases) {
    for (bool reportMissing : {false, true}) {
      const std::string what = std::string(c.path) + (reportMissing ? " (report missing)" : "");
      qvx_CUtilPtr<qvx_CUtilSnkField> field = Access(c.path, reportMissing, false);
      if (c.answer == kFound) {
        ASSERT_TRUE(field) << what;
        EXPECT_EQ(qvx_CUtilSnkAccess::GetStr(m_handler.Get(), field.Get(), ""), c.value) << what;
      } else {
        EXPECT_FALSE(field) << what;
      }
      // A null expectation stands for silence, which is right for found fields and for missing
      // ones that nobody asked to have reported.
      const char *report = c.answer == kMalformed                 ? "util/snk/util_snk_access.bad_path"
                           : c.answer == kMissing && reportMissing ? "util/snk/util_snk_access.missing_field"
                                                                   : nullptr;
      if (!report) {
        EXPECT_EQ(FirstReport(*m_handler), "none") << what;
      } else {
        EXPECT_EQ(FirstReport(*m_handler), std::string(report) + " @ cfg.snk:7:3") << what;
        // The count rules out further messages, such as one for each step of the walk, and the
        // text has to quote the whole path.
        ASSERT_EQ(m_handler->GetRecords().size(), 1u) << what;
        EXPECT_NE(std::string(m_handler->GetRecords()[0].msg.FormatText().GetStr()).find(c.path), std::string::npos)
            << what;
      }
      // Without this the next case would find this report first.
      m_handler->Clear();
    }
  }
  // A malformed path is refused before create makes anything.
  for (const Case &c : cases) {
    // Missing paths are left out because create would make some of them, such as "missing", and
    // the comparison with the copy would fail.
    if (c.answer != kMalformed) continue;
    EXPECT_FALSE(Access(c.path, false, true)) << c.path;
    EXPECT_EQ(FirstReport(*m_handler), "util/snk/util_snk_access.bad_path @ cfg.snk:7:3") << c.path;
    m_handler->Clear();
  }
  EXPECT_TRUE(m_doc->IsEqual(before.Get())) << Show(m_doc.Get());

  // A null chunk offers no place to create in, so even with create the answer is null. Only
  // reportMissing decides whether that is reported.
  EXPECT_FALSE(qvx_CUtilSnkAccessTree::AccessFieldVal(m_handler.Get(), "i", nullptr, "name", false, true));
  EXPECT_EQ(FirstReport(*m_handler), "none");
  EXPECT_FALSE(qvx_CUtilSnkAccessTree::AccessFieldVal(m_handler.Get(), "i", nullptr, "name", true, false));
  EXPECT_EQ(FirstReport(*m_handler), "util/snk/util_snk_access.missing_field @ i");
}

TEST_F(SnkAccess, CreateMakesWhatIsMissingOnce) {
  // "new" and "deep" each get one chunk to step into, and "leaf" is made as a field that SetStr
  // then fills.
  qvx_CUtilPtr<qvx_CUtilSnkField> made = Access("new/deep/leaf", false, true);
  ASSERT_TRUE(made);
  qvx_CUtilSnkAccess::SetStr(made.Get(), "v");
  // Comparing the pointers proves that the second call finds the field made by the first instead
  // of replacing it.
  EXPECT_EQ(Access("new/deep/leaf", false, true), made);
  // "nums" has two ints and no chunk, so the new chunk joins them: 1 2 {x = "in nums"}.
  qvx_CUtilSnkAccess::SetStr(Access("nums/x", false, true).Get(), "in nums");
  // Index 0 is allowed here because it is the one chunk that a step may add. Although
  // reportMissing is on, a field that could be made is not reported.
  qvx_CUtilSnkAccess::SetStr(Access("empty[0]/x", true, true).Get(), "in empty");
  qvx_CUtilSnkAccess::SetStr(Access("lods[1]/file", false, true).Get(), "B");
  qvx_CUtilSnkAccess::SetStr(Access("lods[2]/extra", false, true).Get(), "e");
  qvx_CUtilSnkAccess::SetStr(Access("name", false, true).Get(), "renamed");
  EXPECT_EQ(FirstReport(*m_handler), "none");
  // Fields that were already there keep their place and order, and "new" comes last.
  EXPECT_EQ(Show(m_doc.Get()),
            "header = {kind = \"mesh\"} lods = {file = \"a\"} {file = \"B\"} {file = \"c\" extra = \"e\"} "
            "name = \"renamed\" nums = 1 2 {x = \"in nums\"} empty = {x = \"in empty\"} "
            "new = {deep = {leaf = \"v\"}}\n");
}

// A step makes at most one chunk, as index 0 of a field without chunks; a path that needs more
// is reported and leaves the tree exactly as it was, also where its first steps could be made.
TEST_F(SnkAccess, FailedCreationChangesNothing) {
  // "lods" has three chunks, so index 3 would need a fourth. In "a/b[2]/c" the field "a" and its
  // chunk could be made before "b[2]" fails, so a walk that created as it went would leave them
  // behind.
  const char *const paths[] = {"lods[3]/file", "header[1]/kind", "empty[1]/x", "nums[1]/x",
                               "meta[1]/name", "a/b[2]/c",       "new/deep[1]/leaf", "lods[2]/more[1]/x"};
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> before = qvx_CUtilSnkWork::CreateChunkCopy(m_doc.Get());
  for (const char *path : paths) {
    // Unlike a missing field, a failed creation is reported whatever reportMissing says.
    for (bool reportMissing : {false, true}) {
      EXPECT_FALSE(Access(path, reportMissing, true)) << path;
      EXPECT_EQ(FirstReport(*m_handler), "util/snk/util_snk_access.cannot_make @ cfg.snk:7:3") << path;
      ASSERT_EQ(m_handler->GetRecords().size(), 1u) << path;
      EXPECT_NE(std::string(m_handler->GetRecords()[0].msg.FormatText().GetStr()).find(path), std::string::npos);
      m_handler->Clear();
      EXPECT_TRUE(m_doc->IsEqual(before.Get())) << path << ": " << Show(m_doc.Get());
    }
  }
  EXPECT_EQ(m_doc->FindField("lods")->GetChunkCnt(), 3);
}

TEST_F(SnkAccess, QuestionsAboutOneField) {
  struct Case {
    const char *name;  // null for a null field
    bool onlyInt, onlyFloat, onlyStr, onlyChunk, singleStr;
  };
  // Null and empty fields pass all four IsOnly questions, since they hold no value of another
  // kind, but they are not a single string. "strs" separates the two string questions: two strings
  // are only strings, yet not one.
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
    // A null field gives the default silently; a field that exists but is not one string, even an
    // empty one, gives the default and a report.
    const bool reported = field && !c.singleStr;
    EXPECT_EQ(m_handler->GetRecords().size(), reported ? 1u : 0u) << name;
    if (reported) {
      // The expected location is taken from the field itself, because "mixed", "strs" and "f" were
      // added by calls and not read from the text.
      EXPECT_EQ(FirstReport(*m_handler), "util/snk/util_snk_access.not_single_str @ " +
                                             std::string(field->GetInfo().GetStr()))
          << name;
    }
    m_handler->Clear();
  }
  // Pins the location to a written position, which the loop above cannot do as it asks the field
  // for it.
  EXPECT_EQ(qvx_CUtilSnkAccess::GetStr(m_handler.Get(), m_doc->FindField("nums"), "def"), "def");
  EXPECT_EQ(FirstReport(*m_handler), "util/snk/util_snk_access.not_single_str @ doc.snk:4:1");
}

TEST_F(SnkAccess, SetStrReplacesEveryValue) {
  qvx_CUtilSnkField *lods = m_doc->FindField("lods");
  // The count below relies on each chunk holding its field.
  for (int i = 0; i < lods->GetChunkCnt(); ++i) ASSERT_TRUE(lods->GetChunkAt(i)->FindField("file"));
  const int liveBefore = qvx_CUtilPtrBase::GetLiveCnt();
  qvx_CUtilSnkAccess::SetStr(lods, "only");
  EXPECT_EQ(qvx_CUtilPtrBase::GetLiveCnt() - liveBefore, -6);  // three chunks, each with its field
  EXPECT_TRUE(qvx_CUtilSnkAccess::IsSingleStr(lods));
  qvx_CUtilSnkField *name = m_doc->FindField("name");
  // The argument comes from the very array that SetStr replaces, so the value has to survive the
  // removal of the old strings.
  qvx_CUtilSnkAccess::SetStr(name, name->GetStrArray()[0]);  // its own string
  EXPECT_EQ(name->GetStrAt(0), "x");
  // A null field has to be ignored without a crash.
  qvx_CUtilSnkAccess::SetStr(nullptr, "ignored");
}

}  // namespace
