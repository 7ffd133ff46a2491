// The snk ilk's condition records and their evaluation, on the module's own objects: the info of
// the failing check is what the editor cannot see through the ilk interface.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "gui/stdilk/gui_stdilk_snk_cond.h"
#include "gui/stdilk/gui_stdilk_sndkind.h"
#include "qvx_test_editor.h"
#include "util/cont/util_array.h"

namespace {

// "cfg.snk:LINE:COLUMN" of the value that follows the nth "key =" in text (n from 0).
std::string LocOf(const std::string &text, const std::string &key, int nth = 0) {
  std::size_t at = std::string::npos, from = 0;
  for (int i = 0; i <= nth; ++i) {
    at = text.find(key + " = ", from);
    if (at == std::string::npos) return "<no " + key + ">";
    from = at + 1;
  }
  const std::size_t value = at + key.size() + 3;
  const std::size_t lineStart = text.rfind('\n', value);
  const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(value), '\n'));
  const int col = static_cast<int>(value - (lineStart == std::string::npos ? 0 : lineStart + 1)) + 1;
  return "cfg.snk:" + std::to_string(line) + ":" + std::to_string(col);
}

class SnkCond : public ::testing::Test {
 protected:
  qvx_CUtilPtr<qvx_CGuiStdIlkSnk> MakeIlk(const std::string &cfg) {
    qvx_CUtilPtr<qvx_CGuiStdIlkSnk> ilk(new qvx_CGuiStdIlkSnk);
    ilk->Init(&editor.Env(), editor.ParseCfg(cfg).Get());
    return ilk;
  }

  qvx_test::Editor editor;
};

TEST_F(SnkCond, FirstFailingCheckDecidesTheInfo) {
  struct Case {
    const char *conds;   // the value of cond_array
    const char *doc;     // the tested chunk
    const char *failKey; // the key whose info is handed out, or null when the chunk holds
    int failNth;         // which occurrence of failKey in the configuration
  };
  const Case cases[] = {
      // A record that tests nothing holds, also without its field.
      {"{ field_path = \"f\" }", "", nullptr, 0},
      // Counts: only values of that kind, exactly that many; a missing field holds none.
      {"{ field_path = \"f\" int_cnt = 0 }", "", nullptr, 0},
      {"{ field_path = \"f\" int_cnt = 0 }", "f = \"s\"", "int_cnt", 0},
      {"{ field_path = \"f\" int_cnt = 2 }", "f = 1 2", nullptr, 0},
      {"{ field_path = \"f\" int_cnt = 2 }", "f = 1 2 3", "int_cnt", 0},
      {"{ field_path = \"f\" int_cnt = 1 }", "", "int_cnt", 0},
      {"{ field_path = \"f\" int_cnt = 0 str_cnt = 0 chunk_cnt = 0 }", "f =", nullptr, 0},
      {"{ field_path = \"f\" float_cnt = 1 }", "f = 1.5", nullptr, 0},
      {"{ field_path = \"f\" float_cnt = 1 }", "f = 1", "float_cnt", 0},
      {"{ field_path = \"f\" str_cnt = 1 }", "f = 1", "str_cnt", 0},
      {"{ field_path = \"f\" str_cnt = 2 }", "f = \"a\" \"b\"", nullptr, 0},
      {"{ field_path = \"f\" chunk_cnt = 2 }", "f = {} {}", nullptr, 0},
      {"{ field_path = \"f\" chunk_cnt = 1 }", "f = {} 3", "chunk_cnt", 0},
      // A negative count skips its check; the later checks still run in order.
      {"{ field_path = \"f\" int_cnt = -1 float_cnt = -1 str_cnt = 1 chunk_cnt = 0 }", "f = \"x\"", "chunk_cnt", 0},
      // Patterns: a single string that matches; a missing field is the empty string.
      {"{ field_path = \"f\" str_cond_pat = \"me*\" }", "f = \"mesh\"", nullptr, 0},
      {"{ field_path = \"f\" str_cond_pat = \"me*\" }", "f = \"MESH\"", nullptr, 0},
      {"{ field_path = \"f\" str_cond_pat = \"me*\" }", "f = \"level\"", "str_cond_pat", 0},
      {"{ field_path = \"f\" str_cond_pat = \"me*\" }", "f = \"mesh\" \"mesh\"", "str_cond_pat", 0},
      {"{ field_path = \"f\" str_cond_pat = \"me*\" }", "f = 1", "str_cond_pat", 0},
      {"{ field_path = \"f\" str_cond_pat = \"*\" }", "f =", "str_cond_pat", 0},
      {"{ field_path = \"f\" str_cond_pat = \"*\" }", "", nullptr, 0},
      {"{ field_path = \"f\" str_cond_pat = \"?*\" }", "", "str_cond_pat", 0},
      // Nested paths.
      {"{ field_path = \"header/kind\" str_cond_pat = \"mesh\" }", "header = { kind = \"mesh\" }", nullptr, 0},
      {"{ field_path = \"lods[1]/file\" str_cnt = 1 }", "lods = { file = 1 } { file = \"b\" }", nullptr, 0},
      // The first check of a record decides, and the first failing record.
      {"{ field_path = \"f\" int_cnt = 1 str_cond_pat = \"x\" }", "f = \"y\"", "int_cnt", 0},
      {"{ field_path = \"a\" int_cnt = 1 } { field_path = \"b\" int_cnt = 1 }", "", "int_cnt", 0},
      {"{ field_path = \"a\" int_cnt = 1 } { field_path = \"b\" int_cnt = 1 }", "a = 5", "int_cnt", 1},
  };
  for (const Case &c : cases) {
    const std::string cfg = std::string("desc = \"Kind\"\ncond_array = ") + c.conds + "\n";
    editor.Handler().Clear();
    qvx_CUtilPtr<qvx_CGuiStdIlkSnk> ilk = MakeIlk(cfg);
    qvx_CUtilPtr<qvx_CUtilSnkChunk> doc = editor.ParseCfg(c.doc, "doc.snk");
    ASSERT_TRUE(doc);
    qvx_CUtilStr info("stale");
    const bool held = ilk->CheckCondArray(doc.Get(), info);
    EXPECT_EQ(held, c.failKey == nullptr) << c.conds << " on " << c.doc;
    EXPECT_EQ(std::string(info.GetStr()), c.failKey ? LocOf(cfg, c.failKey, c.failNth) : "")
        << c.conds << " on " << c.doc;
    EXPECT_TRUE(editor.Handler().GetRecords().empty()) << c.conds << " on " << c.doc;
  }
}

TEST_F(SnkCond, EmptyTableHoldsForEveryChunkAndEmptiesTheInfo) {
  qvx_CUtilPtr<qvx_CGuiStdIlkSnk> ilk = MakeIlk("cond_array =");
  for (const char *doc : {"", "a = 1", "f = { g = \"x\" }"}) {
    qvx_CUtilStr info("stale");
    EXPECT_TRUE(ilk->CheckCondArray(editor.ParseCfg(doc).Get(), info));
    EXPECT_EQ(info, "");
  }
  qvx_CUtilStr info("stale");
  EXPECT_TRUE(ilk->CheckCondArray(nullptr, info));
}

TEST(SnkCondRecord, CopiesStartUncountedAndAssignmentKeepsTheCount) {
  qvx_CGuiStdIlkSnkCond record;
  record.m_fieldPath = "header/kind";
  record.m_intCnt = 3;
  record.m_strCondPatInfo = "cfg.snk:4:2";
  qvx_CUtilPtr<qvx_CGuiStdIlkSnkCond> counted(new qvx_CGuiStdIlkSnkCond);
  qvx_CUtilPtr<qvx_CGuiStdIlkSnkCond> extra = counted;
  EXPECT_EQ(counted->GetRefCnt(), 2);
  *counted = record;
  EXPECT_EQ(counted->GetRefCnt(), 2);
  EXPECT_TRUE(counted->m_fieldPath.SharesTextWith(record.m_fieldPath));
  EXPECT_EQ(counted->m_intCnt, 3);
  const qvx_CGuiStdIlkSnkCond copy(*counted);
  EXPECT_EQ(copy.GetRefCnt(), 0);
  EXPECT_EQ(copy.m_strCondPatInfo, "cfg.snk:4:2");

  qvx_CUtilArray<qvx_CGuiStdIlkSnkCond> table;
  table.SetCnt(2);
  table.SetAt(1, *counted);
  EXPECT_EQ(table[1].GetRefCnt(), 0);
  EXPECT_EQ(table[1].m_fieldPath, "header/kind");
  table.SetCnt(1);
  table.SetCnt(2);
  EXPECT_EQ(table[1].m_fieldPath, "");
  EXPECT_EQ(table[1].m_intCnt, -1);
}

}  // namespace
