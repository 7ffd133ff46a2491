/*
 * Follows a message from its text and infos to the place where it ends up. MakeMsg builds the
 * sample, and a handler then prints it, keeps it as a record, or loses it to a silent evaluator
 * that is alive on the thread. A keeper made before such an evaluator holds on to the first error
 * it silences. Evaluators and keepers work by scope, so the order of their declarations decides
 * which one hears a report.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "editor/editor_msg_handler.h"
#include "qvx_test_alloc.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_msg_handler.h"
#include "quorvex_util/util_silent_msg_eval.h"

namespace {

// The infos are added in list order, so the first becomes info 0, the location, and the second is
// what [1] stands for. An empty list gives a message without a location.
qvx_CUtilMsg MakeMsg(const char *text, std::initializer_list<const char *> infos) {
  qvx_CUtilMsg msg("tests/util/util_msg.sample", text);
  for (const char *info : infos) msg.AddInfo(info);
  return msg;
}

// What report(handler) printed through an editor handler that prints to a file of its own.
template <class Report>
std::string PrintedBy(Report report) {
  std::FILE *out = std::tmpfile();
  EXPECT_NE(out, nullptr);
  if (!out) return std::string();
  {
    // The handler lives in a block of its own, so its reference is dropped before the file is
    // rewound and read.
    const qvx_CUtilPtr<qvx_CEditorMsgHandler> handler(new qvx_CEditorMsgHandler(out));
    report(handler.Get());
  }
  std::rewind(out);
  char text[512] = {};
  // At most 511 bytes are read back; a longer print would be cut and fail the comparison.
  const std::size_t len = std::fread(text, 1, sizeof(text) - 1, out);
  std::fclose(out);
  return std::string(text, len);
}

TEST(UtilMsg, FormatTextFillsPlaceholdersInOnePass) {
  struct Case {
    const char *text;
    std::initializer_list<const char *> infos;
    const char *formatted;
  };
  // Info 0 is the location, so {"f:1:2", "desc"} turns [1] into desc. [12] is read as one number
  // and picks the thirteenth entry, twelve. The row of twenty nines is too large for a 64-bit
  // integer and must stay as written rather than wrap round to a valid index.
  const Case cases[] = {
      {"Key \"[1]\" is missing.", {"f:1:2", "desc"}, "Key \"desc\" is missing."},
      {"[2] then [1]", {"", "a", "b"}, "b then a"},
      // Inserted text is never scanned again.
      {"[1]", {"", "[2]", "boom"}, "[2]"},
      // Placeholders without an info, and things that only look like one, stay as written.
      {"[3] [0] [] [x] [1", {"", "a"}, "[3] [0] [] [x] [1"},
      {"[12]", {"", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "twelve"}, "twelve"},
      {"[99999999999999999999]", {"", "a"}, "[99999999999999999999]"},
      {"", {"x"}, ""},
  };
  for (const Case &c : cases) {
    const qvx_CUtilMsg msg = MakeMsg(c.text, c.infos);
    EXPECT_STREQ(msg.FormatText().GetStr(), c.formatted) << c.text;
  }
}

TEST(UtilMsg, ReportFormIsTheCompilerForm) {
  EXPECT_STREQ(MakeMsg("Bad [1].", {"cfg.snk:3:7", "key"}).FormatReport(qvx_UtilMsgSevError).GetStr(),
               "cfg.snk:3:7: error: Bad key. [tests/util/util_msg.sample]");
  // With no location the line starts at the severity, and the blank that leads the text does not
  // double the one after the colon.
  EXPECT_STREQ(MakeMsg(" Leading blank.", {}).FormatReport(qvx_UtilMsgSevWarning).GetStr(),
               "warning: Leading blank. [tests/util/util_msg.sample]");
  qvx_CUtilMsg bare;
  bare.m_text = "plain";
  EXPECT_STREQ(bare.FormatReport(qvx_UtilMsgSevNote).GetStr(), "note: plain");
  EXPECT_STREQ(qvx_UtilMsgSevName(qvx_UtilMsgSevFatal), "fatal");
}

TEST(UtilMsg, CopiesKeepIdentTextAndInfos) {
  qvx_CUtilMsg copy;
  {
    const qvx_CUtilMsg msg = MakeMsg("[1]", {"loc", "filled"});
    // The source dies at the end of this block, so the checks below would read freed memory if the
    // copy merely pointed into it.
    copy = msg;
  }
  EXPECT_EQ(copy.GetInfoCnt(), 2);
  EXPECT_EQ(copy.GetLocation(), "loc");
  EXPECT_EQ(copy.GetInfo(5), "");
  EXPECT_STREQ(copy.FormatText().GetStr(), "filled");
}

TEST(UtilMsgHandler, NullHandlerPrintsAndNeverThrows) {
  ::testing::internal::CaptureStderr();
  qvx_CUtilMsgHandler::ReportTo(nullptr, qvx_UtilMsgSevError, MakeMsg("gone [1]", {"f:1:1", "x"}));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "f:1:1: error: gone x [tests/util/util_msg.sample]\n");
}

// A report about a failed allocation is made when memory has run out: printing it must
// neither fail nor throw.
TEST(UtilMsgHandler, PrintingNeedsNoMemory) {
  // Message and handler are built before allocations start to fail, so only the printing itself
  // runs without memory.
  const qvx_CUtilMsg msg = MakeMsg(" gone [1] [2]", {"f:1:1", "x", "y"});
  const qvx_CUtilPtr<qvx_CUtilMsgHandler> printing(new qvx_CUtilMsgHandler);
  for (qvx_CUtilMsgHandler *handler : {static_cast<qvx_CUtilMsgHandler *>(nullptr), printing.Get()}) {
    ::testing::internal::CaptureStderr();
    {
      // The second argument keeps allocations failing after the first. The scope ends before the
      // captured text is fetched, because building that string may allocate.
      qvx_test::ScopedAllocFailure failAll(1, true);
      qvx_CUtilMsgHandler::ReportTo(handler, qvx_UtilMsgSevError, msg);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "f:1:1: error: gone x y [tests/util/util_msg.sample]\n");
  }
}

// A printed report is one line, whatever bytes its location and fills hold; the kept report
// (FormatReport) has them as they are.
TEST(UtilMsgHandler, PrintedReportEscapesControlCharacters) {
  // Control bytes are written as escapes, by name for newline, tab and return and as two hex
  // digits otherwise: byte 0x7f prints as \x7f. A backslash in the input is not doubled, so C:\x
  // prints unchanged, and the UTF-8 bytes above 0x7f pass through.
  const struct {
    const char *where;
    const char *fill;
    const char *printed;
  } cases[] = {
      {"assets/w\nall.mesh:2:1", "x", "assets/w\\nall.mesh:2:1: error: bad x [tests/util/util_msg.sample]"},
      {"tab\tname.txt", "a\tb", "tab\\tname.txt: error: bad a\\tb [tests/util/util_msg.sample]"},
      {"f", "\x1b[31mred\r\x7f\x01", "f: error: bad \\x1b[31mred\\r\\x7f\\x01 [tests/util/util_msg.sample]"},
      {"assets/meshes/crate.mesh:1:1", "C:\\x", "assets/meshes/crate.mesh:1:1: error: bad C:\\x [tests/util/util_msg.sample]"},
      {"assets/b\xc3\xa9ton.mesh", "\xe2\x82\xac", "assets/b\xc3\xa9ton.mesh: error: bad \xe2\x82\xac [tests/util/util_msg.sample]"},
  };
  for (const auto &c : cases) {
    const qvx_CUtilMsg msg = MakeMsg("bad [1]", {c.where, c.fill});
    ::testing::internal::CaptureStderr();
    qvx_CUtilMsgHandler::ReportTo(nullptr, qvx_UtilMsgSevError, msg);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string(c.printed) + "\n") << c.printed;

    const std::string printed = PrintedBy([&](qvx_CEditorMsgHandler *handler) {
      handler->Report(qvx_UtilMsgSevError, msg);
      // Checked inside the callback because the handler is gone once PrintedBy returns.
      EXPECT_EQ(handler->GetRecords()[0].msg.GetLocation(), c.where);
    });
    EXPECT_EQ(printed, std::string(c.printed) + "\n") << c.printed;
  }
}

TEST(UtilSilentMsgEval, RecordsEveryReportOnTheThreadAndShowsNone) {
  qvx_CUtilPtr<qvx_CEditorMsgHandler> shown(new qvx_CEditorMsgHandler(nullptr));
  qvx_CUtilPtr<qvx_CUtilMsgHandler> fresh(new qvx_CUtilMsgHandler);
  ::testing::internal::CaptureStderr();
  {
    qvx_CUtilSilentMsgEval eval(fresh.Get());
    // The evaluator holds a reference of its own beside fresh, which its destructor gives back: 2
    // here, 1 after the block.
    EXPECT_EQ(fresh->GetRefCnt(), 2);
    shown->Report(qvx_UtilMsgSevWarning, MakeMsg("w", {}));
    EXPECT_FALSE(eval.WasError());
    // Neither the editor handler above nor the null handler here gets past the evaluator; it
    // catches reports by thread, not by the handler they are made to.
    qvx_CUtilMsgHandler::ReportTo(nullptr, qvx_UtilMsgSevError, MakeMsg("e", {}));
    EXPECT_TRUE(eval.WasError());
    EXPECT_EQ(eval.GetReportCnt(), 2);
    EXPECT_EQ(eval.GetWorstSeverity(), qvx_UtilMsgSevError);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(shown->GetRecords().size(), 0u);
  EXPECT_EQ(fresh->GetRefCnt(), 1);

  shown->Report(qvx_UtilMsgSevNote, MakeMsg("after", {}));
  EXPECT_EQ(shown->GetRecords().size(), 1u);
}

TEST(UtilSilentMsgEval, TheInnermostEvaluatorRecords) {
  qvx_CUtilSilentMsgEval outer(nullptr);
  {
    qvx_CUtilSilentMsgEval inner(nullptr);
    qvx_CUtilMsgHandler::ReportTo(nullptr, qvx_UtilMsgSevFatal, MakeMsg("x", {}));
    EXPECT_TRUE(inner.WasError());
  }
  EXPECT_FALSE(outer.WasError());
  // -1 means that nothing was recorded: the fatal report went to inner alone and is not passed on
  // when inner ends.
  EXPECT_EQ(outer.GetWorstSeverity(), -1);
  qvx_CUtilMsgHandler::ReportTo(nullptr, qvx_UtilMsgSevError, MakeMsg("y", {}));
  EXPECT_TRUE(outer.WasError());
}

TEST(UtilSilencedKeeper, KeepsTheFirstErrorThatANestedEvaluatorSilencesAndSilencesNothingItself) {
  qvx_CUtilPtr<qvx_CEditorMsgHandler> shown(new qvx_CEditorMsgHandler(nullptr));
  qvx_CUtilSilencedKeeper keeper;
  shown->Report(qvx_UtilMsgSevError, MakeMsg("shown [1]", {"a.snk:1:1", "directly"}));
  EXPECT_EQ(shown->GetRecords().size(), 1u) << "a report outside an evaluator is shown";
  EXPECT_FALSE(keeper.HasKept());
  {
    qvx_CUtilSilentMsgEval eval(nullptr);
    shown->Report(qvx_UtilMsgSevWarning, MakeMsg("a warning", {}));
    shown->Report(qvx_UtilMsgSevError, MakeMsg("first [1]", {"b.snk:2:3", "error"}));
    // Fatal is worse than the error kept just before, but the keeper goes by order and not by
    // severity, so it still holds the first one.
    qvx_CUtilMsgHandler::ReportTo(nullptr, qvx_UtilMsgSevFatal, MakeMsg("second", {}));
    EXPECT_TRUE(eval.WasError()) << "the evaluator still hears everything";
  }
  EXPECT_EQ(shown->GetRecords().size(), 1u);
  ASSERT_TRUE(keeper.HasKept());
  EXPECT_EQ(keeper.GetSeverity(), qvx_UtilMsgSevError);
  EXPECT_EQ(keeper.GetMsg().GetLocation(), "b.snk:2:3");
  EXPECT_EQ(keeper.GetMsg().FormatText(), "first error");
}

TEST(UtilSilencedKeeper, HearsOnlyEvaluatorsMadeAfterItAndTheInnermostKeeps) {
  qvx_CUtilSilentMsgEval before(nullptr);
  qvx_CUtilSilencedKeeper outer;
  // The evaluator that silences this is older than the keeper, so the keeper stays empty although
  // the report is an error.
  qvx_CUtilMsgHandler::ReportTo(nullptr, qvx_UtilMsgSevError, MakeMsg("the host's own evaluation", {}));
  EXPECT_FALSE(outer.HasKept());
  {
    qvx_CUtilSilencedKeeper inner;
    // It has to be declared after inner; made earlier, it would be silenced without inner hearing
    // of it.
    qvx_CUtilSilentMsgEval eval(nullptr);
    qvx_CUtilMsgHandler::ReportTo(nullptr, qvx_UtilMsgSevError, MakeMsg("nested", {}));
    EXPECT_TRUE(inner.HasKept());
  }
  EXPECT_FALSE(outer.HasKept());
  EXPECT_TRUE(before.WasError());
}

TEST(EditorMsgHandler, KeepsEveryReportAndPrintsRepeatsOnce) {
  const std::string printed = PrintedBy([](qvx_CEditorMsgHandler *handler) {
    const qvx_CUtilMsg msg = MakeMsg("bad [1]", {"p:1:1", "pattern"});
    handler->Report(qvx_UtilMsgSevError, msg);
    handler->Report(qvx_UtilMsgSevError, msg);
    // The severity is part of what makes a repeat: the second error is not printed again, but the
    // same message as a warning gets its own line. Three records therefore give two lines.
    handler->Report(qvx_UtilMsgSevWarning, msg);
    EXPECT_EQ(handler->GetRecords().size(), 3u);
    EXPECT_EQ(handler->GetCnt(qvx_UtilMsgSevError), 2);
    // Counts by ident across severities, hence 3 where the error count is 2.
    EXPECT_EQ(handler->GetCntOf("tests/util/util_msg.sample"), 3);
  });
  EXPECT_EQ(printed,
            "p:1:1: error: bad pattern [tests/util/util_msg.sample]\n"
            "p:1:1: warning: bad pattern [tests/util/util_msg.sample]\n");
}

}  // namespace
