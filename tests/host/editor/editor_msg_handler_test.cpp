// The editor's message handler: every report kept, each line printed once, and the count of
// what was printed.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "editor/editor_msg_handler.h"
#include "qvx_test_files.h"
#include "quorvex_util/util_msg.h"

namespace {

// The text is the same for every call, so two reports differ just by severity, ident or location.
void ReportTo(qvx_CEditorMsgHandler &handler, int severity, const char *ident, const char *info) {
  qvx_CUtilMsg msg(ident, "Something is wrong.");
  msg.AddInfo(info);
  handler.Report(severity, msg);
}

TEST(EditorMsgHandler, PrintsARepeatOnceAndCountsWhatItPrinted) {
  qvx_test::TempDir dir;
  // Binary mode keeps "\n" as one byte on Windows too, as the comparison of the whole file needs.
  std::FILE *out = std::fopen(dir.Path("out").c_str(), "wb");
  ASSERT_NE(out, nullptr);
  {
    const qvx_CUtilPtr<qvx_CEditorMsgHandler> handler(new qvx_CEditorMsgHandler(out));
    ReportTo(*handler, qvx_UtilMsgSevError, "a.bad", "cfg.snk:1:1");
    ReportTo(*handler, qvx_UtilMsgSevError, "a.bad", "cfg.snk:1:1");  // an exact repeat
    ReportTo(*handler, qvx_UtilMsgSevError, "a.bad", "cfg.snk:2:1");
    // Differs from the line before in severity alone, which is enough to be printed.
    ReportTo(*handler, qvx_UtilMsgSevWarning, "a.bad", "cfg.snk:2:1");
    ReportTo(*handler, qvx_UtilMsgSevWarning, "a.odd", "cfg.snk:3:1");
    ReportTo(*handler, qvx_UtilMsgSevWarning, "a.odd", "cfg.snk:3:1");
    ReportTo(*handler, qvx_UtilMsgSevNote, "a.note", "cfg.snk:4:1");
    // A count takes in the given severity and the graver ones. Reported are 3 errors, 3 warnings
    // and 1 note, so warnings count 3 + 3 = 6. Printed are 2, 2 and 1, so the shown counts are 2,
    // 4 and 5.
    EXPECT_EQ(handler->GetCnt(qvx_UtilMsgSevError), 3);
    EXPECT_EQ(handler->GetShownCnt(qvx_UtilMsgSevError), 2);
    EXPECT_EQ(handler->GetCnt(qvx_UtilMsgSevWarning), 6);
    EXPECT_EQ(handler->GetShownCnt(qvx_UtilMsgSevWarning), 4);
    EXPECT_EQ(handler->GetShownCnt(qvx_UtilMsgSevNote), 5);
    handler->Clear();
    ReportTo(*handler, qvx_UtilMsgSevError, "a.bad", "cfg.snk:1:1");  // printed again after Clear
    // Clear resets the counts as well as the memory of printed lines: this is 1, not 3.
    EXPECT_EQ(handler->GetShownCnt(qvx_UtilMsgSevError), 1);
  }
  // Closing writes out what is still buffered, so the file is read back after it.
  std::fclose(out);
  EXPECT_EQ(qvx_test::ReadFile(dir.Path("out")),
            "cfg.snk:1:1: error: Something is wrong. [a.bad]\n"
            "cfg.snk:2:1: error: Something is wrong. [a.bad]\n"
            "cfg.snk:2:1: warning: Something is wrong. [a.bad]\n"
            "cfg.snk:3:1: warning: Something is wrong. [a.odd]\n"
            "cfg.snk:4:1: note: Something is wrong. [a.note]\n"
            "cfg.snk:1:1: error: Something is wrong. [a.bad]\n");

  const qvx_CUtilPtr<qvx_CEditorMsgHandler> collector(new qvx_CEditorMsgHandler(nullptr));
  ReportTo(*collector, qvx_UtilMsgSevError, "a.bad", "cfg.snk:1:1");
  EXPECT_EQ(collector->GetCnt(qvx_UtilMsgSevError), 1);
  // Asking from note upwards covers the error too: it was kept but never printed.
  EXPECT_EQ(collector->GetShownCnt(qvx_UtilMsgSevNote), 0);
}

}  // namespace
