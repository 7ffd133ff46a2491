/*
 * Checks the extractor that takes typed values out of a chunk by key, answers a default where it
 * cannot, and reports problems to a message handler. The fixture reads one config text and assigns
 * it, and the tests then extract keys and compare the collected reports as one string. Reports
 * also empties the handler, so each call shows what came since the one before. The extractor
 * remembers the keys it was asked for until the next Assign, and CheckForUnknown builds on that,
 * so it belongs after the extractions.
 */
#include <gtest/gtest.h>

#include <string>

#include "editor/editor_msg_handler.h"
#include "quorvex_util/util_snk_extract.h"
#include "snk_test_util.h"

namespace {

using snk_test::FirstReport;

// The tests expect exact lines and columns, such as "doc.snk:2:8" for the 12 of icon, so moving a
// line or changing a blank breaks them. A new key also raises the count of ten unknown keys
// checked further down.
const char kConfig[] =
    "desc = \"Mesh\"\n"          // 1
    "icon = 12\n"                // 2
    "allow_edit_as = true\n"     // 3
    "level = 2\n"                // 4
    "new_chunk = { a = 1 }\n"    // 5
    "cond_array = { field_path = \"x\" } { field_path = \"y\" }\n"  // 6
    "mixed = { } 1\n"            // 7
    "empty =\n"                  // 8
    "extra = 1\n"                // 9
    "two = \"a\" \"b\"\n";       // 10

class SnkExtract : public ::testing::Test {
 protected:
  void SetUp() override {
    m_config = snk_test::Read(kConfig, nullptr);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use m_config
    // without a check.
    ASSERT_TRUE(m_config);
    m_extract.Assign(m_handler.Get(), m_config.Get());
  }
  // "IDENT @ INFO0 / TEXT" of every report since the last call.
  std::string Reports() {
    std::string all;
    for (const qvx_CEditorMsgHandler::Record &record : m_handler->GetRecords())
      all += std::string(all.empty() ? "" : "; ") + record.msg.m_ident.GetStr() + " @ " + record.msg.GetInfo(0).GetStr() +
             " / " + record.msg.FormatText().GetStr();
    m_handler->Clear();
    return all;
  }

  // Members are destroyed in reverse order, so m_extract goes first, while the handler and the
  // chunk it was given still exist.
  qvx_CUtilPtr<qvx_CEditorMsgHandler> m_handler{new qvx_CEditorMsgHandler(nullptr)};
  qvx_CUtilPtr<qvx_CUtilSnkChunk> m_config;
  qvx_CUtilSnkExtract m_extract;
};

TEST_F(SnkExtract, AnswersValuesWithTheirInfos) {
  qvx_CUtilStr info, value;
  m_extract.ExtractStr(info, value, "desc", true, "def");
  EXPECT_EQ(value, "Mesh");
  // The info locates the value, not the key: desc starts at column 1, its string at column 8.
  EXPECT_EQ(info, "doc.snk:1:8");
  std::int32_t number = 0;
  m_extract.ExtractInt(info, number, "icon", true, -1);
  EXPECT_EQ(number, 12);
  EXPECT_EQ(info, "doc.snk:2:8");
  // The reader turns true into the int 1, so a bool is taken from an int; level, which holds 2, is
  // refused as a bool in a later test.
  EXPECT_TRUE(m_extract.ExtractBool("allow_edit_as", true, false));
  EXPECT_EQ(m_extract.ExtractInt("level", false, 0), 2);
  qvx_CUtilPtr<qvx_CUtilSnkChunk> chunk;
  m_extract.ExtractChunk(info, chunk, "new_chunk", false);
  // The chunk itself, not a copy.
  EXPECT_EQ(chunk.Get(), m_config->FindField("new_chunk")->GetChunkAt(0));
  EXPECT_EQ(info, "doc.snk:5:13");
  qvx_CUtilPtrArray<qvx_CUtilSnkChunk> conds;
  m_extract.ExtractChunkArray(conds, "cond_array", true);
  ASSERT_EQ(conds.GetCnt(), 2);
  EXPECT_EQ(conds.FetchAt(1)->GetInfo(), "doc.snk:6:35");
  m_extract.ExtractChunkArray(conds, "empty", true);  // no values: an empty array
  // Still the two chunks of cond_array: a key without values adds nothing, and the call does not
  // clear the array it is given.
  EXPECT_EQ(conds.GetCnt(), 2);
  EXPECT_EQ(Reports(), "");
}

TEST_F(SnkExtract, AbsentKeysAnswerTheDefaultLocatedByTheChunk) {
  // Both outputs start with old text to show that an absent key overwrites them, the value with
  // the default and the info with the position of the chunk.
  qvx_CUtilStr info = "old", value = "old";
  m_extract.ExtractStr(info, value, "path_pat", false, "");
  EXPECT_EQ(value, "");
  EXPECT_EQ(info, "doc.snk:1:1");
  std::int32_t number = 0;
  m_extract.ExtractInt(info, number, "int_cnt", false, -1);
  EXPECT_EQ(number, -1);
  EXPECT_EQ(m_extract.ExtractStr("icon_x", false, "d"), "d");
  EXPECT_FALSE(m_extract.ExtractBool("flag", false, false));
  EXPECT_TRUE(m_extract.ExtractBool("flag", false, true));
  EXPECT_FALSE(m_extract.ExtractChunk("node_param", false));
  EXPECT_EQ(Reports(), "");

  // A required key that is absent still answers the default; the only difference from an optional
  // one is the report.
  EXPECT_EQ(m_extract.ExtractStr("field_path", true, "d"), "d");
  qvx_CUtilPtrArray<qvx_CUtilSnkChunk> conds;
  m_extract.ExtractChunkArray(conds, "conds", true);
  EXPECT_EQ(Reports(),
            "util/snk/util_snk_extract.missing_key @ doc.snk:1:1 / The required key \"field_path\" is missing: "
            "expected one string.; "
            "util/snk/util_snk_extract.missing_key @ doc.snk:1:1 / The required key \"conds\" is missing: expected "
            "chunks only.");
}

TEST_F(SnkExtract, WrongKindsAreErrorsAtTheValue) {
  struct Case {
    const char *key;
    const char *report;
  };
  // The rows hold a value of another kind, one value too many, and no value at all. The report
  // points at the first value, or at the key itself when there is none, hence 8:1 for "empty".
  const Case cases[] = {
      {"icon", "util/snk/util_snk_extract.wrong_kind @ doc.snk:2:8 / The key \"icon\" must hold one string."},
      {"two", "util/snk/util_snk_extract.wrong_kind @ doc.snk:10:7 / The key \"two\" must hold one string."},
      {"empty", "util/snk/util_snk_extract.wrong_kind @ doc.snk:8:1 / The key \"empty\" must hold one string."},
  };
  for (const Case &c : cases) {
    qvx_CUtilStr info, value;
    // Passing false for required excuses an absent key only; a key that is there with the wrong
    // kind is reported all the same.
    m_extract.ExtractStr(info, value, c.key, false, "def");
    EXPECT_EQ(value, "def");
    // The default did not come from the faulty value, so the info is that of the chunk and not
    // 2:8.
    EXPECT_EQ(info, "doc.snk:1:1");
    EXPECT_EQ(Reports(), c.report);
  }
  EXPECT_EQ(m_extract.ExtractInt("desc", true, 7), 7);
  EXPECT_EQ(Reports(), "util/snk/util_snk_extract.wrong_kind @ doc.snk:1:8 / The key \"desc\" must hold one int.");
  EXPECT_TRUE(m_extract.ExtractBool("level", true, true));
  EXPECT_EQ(Reports(),
            "util/snk/util_snk_extract.wrong_kind @ doc.snk:4:9 / The key \"level\" must hold one bool (true or false).");
  EXPECT_FALSE(m_extract.ExtractChunk("cond_array", false));
  EXPECT_EQ(Reports(), "util/snk/util_snk_extract.wrong_kind @ doc.snk:6:14 / The key \"cond_array\" must hold one chunk.");
  qvx_CUtilPtrArray<qvx_CUtilSnkChunk> conds;
  m_extract.ExtractChunkArray(conds, "mixed", true);
  // One value of another kind spoils the whole key: the chunk that stands before the 1 is not
  // taken either.
  EXPECT_EQ(conds.GetCnt(), 0);
  // The first value in the document, whatever its kind.
  EXPECT_EQ(Reports(), "util/snk/util_snk_extract.wrong_kind @ doc.snk:7:9 / The key \"mixed\" must hold chunks only.");
  EXPECT_EQ(m_handler->GetCnt(qvx_UtilMsgSevError), 0);
}

TEST_F(SnkExtract, CheckForUnknownReportsEachUnreadKeyOnce) {
  m_extract.ExtractStr("desc", true, "");
  m_extract.ExtractStr("icon", true, "");  // read, though of the wrong kind
  m_extract.ExtractBool("allow_edit_as", false, false);
  m_extract.ExtractInt("level", false, 0);
  m_extract.ExtractChunk("new_chunk", false);
  qvx_CUtilPtrArray<qvx_CUtilSnkChunk> conds;
  m_extract.ExtractChunkArray(conds, "cond_array", true);
  // Drops the wrong_kind report that icon caused, so that only unknown keys are compared next.
  m_handler->Clear();
  m_extract.CheckForUnknown();
  EXPECT_EQ(Reports(),
            "util/snk/util_snk_extract.unknown_key @ doc.snk:7:1 / The key \"mixed\" is unknown here.; "
            "util/snk/util_snk_extract.unknown_key @ doc.snk:8:1 / The key \"empty\" is unknown here.; "
            "util/snk/util_snk_extract.unknown_key @ doc.snk:9:1 / The key \"extra\" is unknown here.; "
            "util/snk/util_snk_extract.unknown_key @ doc.snk:10:1 / The key \"two\" is unknown here.");
  // Keys reported once are remembered as well, so a second check stays silent.
  m_extract.CheckForUnknown();
  EXPECT_EQ(Reports(), "");

  // Assign starts over: on another chunk, and on the same one again.
  qvx_CUtilPtr<qvx_CUtilSnkChunk> cond = conds.FetchAt(0);
  m_extract.Assign(m_handler.Get(), cond.Get());
  qvx_CUtilStr info, path;
  m_extract.ExtractStr(info, path, "field_path", true, "");
  EXPECT_EQ(path, "x");
  EXPECT_EQ(info, "doc.snk:6:29");
  std::int32_t cnt = 0;
  m_extract.ExtractInt(info, cnt, "int_cnt", false, -1);
  EXPECT_EQ(cnt, -1);
  // An absent key is located by the chunk now assigned, the first of cond_array at 6:14, and no
  // longer by the root.
  EXPECT_EQ(info, "doc.snk:6:14");
  m_extract.CheckForUnknown();
  EXPECT_EQ(Reports(), "");
  m_extract.Assign(m_handler.Get(), m_config.Get());
  m_extract.CheckForUnknown();
  // The new Assign forgot both the keys read and the keys reported, so all ten count as unknown
  // again.
  EXPECT_EQ(m_handler->GetCntOf("util/snk/util_snk_extract.unknown_key"), 10);
  // With ten unknown keys on record the error count is still 0, so an unknown key is less than an
  // error.
  EXPECT_EQ(m_handler->GetCnt(qvx_UtilMsgSevError), 0);
}

TEST_F(SnkExtract, NullChunkHasNoKeys) {
  m_extract.Assign(m_handler.Get(), nullptr);
  qvx_CUtilStr info = "old", value;
  m_extract.ExtractStr(info, value, "desc", false, "d");
  EXPECT_EQ(value, "d");
  // Without a chunk there is no position to fall back on, so the info is emptied. That is also why
  // two blanks follow the "@" in the report below.
  EXPECT_EQ(info, "");
  EXPECT_EQ(Reports(), "");
  EXPECT_EQ(m_extract.ExtractInt("cnt", true, 3), 3);
  EXPECT_EQ(Reports(), "util/snk/util_snk_extract.missing_key @  / The required key \"cnt\" is missing: expected one int.");
  m_extract.CheckForUnknown();
  EXPECT_EQ(Reports(), "");
}

TEST_F(SnkExtract, DefaultMayBeTheOutputItself) {
  qvx_CUtilStr info, value = "keep";
  // Default and output are one object here, so the output must not be cleared before the default
  // has been used.
  m_extract.ExtractStr(info, value, "absent", false, value);
  EXPECT_EQ(value, "keep");
  m_extract.ExtractStr(value, value, "desc", false, value);  // info and value in one string: the info wins
  EXPECT_EQ(value, "doc.snk:1:8");
}

}  // namespace
