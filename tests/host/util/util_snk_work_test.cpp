/*
 * Checks reading and writing of trees through streams, the format names and codes, and what is
 * left when memory runs out. Most cases build a tree from text or at random, turn it into bytes
 * with Write, read it back and compare with IsEqual. Failures are collected by a message handler
 * and compared as one string, the message identifier followed by " @ " and the location. The last
 * two tests repeat an operation with a later allocation failing in each round, until a round
 * passes in which none failed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <random>
#include <string>

#include "editor/editor_msg_handler.h"
#include "qvx_test_alloc.h"
#include "quorvex_util/util_mem_stream.h"
#include "quorvex_util/util_snk_work.h"
#include "snk_test_util.h"

namespace {

using snk_test::FirstReport;
using snk_test::NewHandler;
using snk_test::Show;
using snk_test::Write;

// A stream that hands out its bytes only through Read, a few at a time, like a pipe.
class TrickleStream : public qvx_CUtilStream {
 public:
  // The stream name given to the base class is what the locations of read errors show. The bytes
  // are copied, so a temporary string may be passed. piece must be above zero: with 0, Read would
  // call itself forever while bytes remain.
  TrickleStream(const std::string &bytes, int piece) : qvx_CUtilStream(nullptr, "pipe.snk"), m_bytes(bytes), m_piece(piece) {}
  int Read(void *buf, int size) override {
    // With 11 bytes and a piece of 3, a request for 10 is filled as 3 + 3 + 3 + 1 through the
    // nested calls. The next request gets the last byte, and after that the third value is 0, so
    // Read returns 0.
    const int cnt = std::min({size, m_piece, static_cast<int>(m_bytes.size() - m_pos)});
    std::memcpy(buf, m_bytes.data() + m_pos, static_cast<std::size_t>(cnt));
    m_pos += static_cast<std::size_t>(cnt);
    // Fewer than asked for means the end, as the stream contract says, so a trickle must fill
    // the buffer unless it is done.
    return cnt < size && m_pos < m_bytes.size() ? cnt + Read(static_cast<char *>(buf) + cnt, size - cnt) : cnt;
  }

 private:
  std::string m_bytes;
  int m_piece;
  // Never passes m_bytes.size(), because cnt is capped by what is left. The unsigned subtraction
  // in Read therefore cannot wrap.
  std::size_t m_pos = 0;
};

TEST(SnkWork, ReadsStreamsWithAndWithoutContentInMemory) {
  // The fixed seed gives the same sequence of trees in each run, so a failure can be repeated.
  std::mt19937 rng(1);
  snk_test::TreeShape shape;
  shape.maxFields = 12;
  shape.maxDepth = 4;
  qvx_CUtilPtr<qvx_CUtilSnkChunk> tree;
  // More than one piece of the reader's buffer in either format.
  while (!tree || Write(tree.Get(), qvx_UtilSnkFormatBinary).size() < 40000) tree = snk_test::RandomTree(rng, shape);
  for (int format : {qvx_UtilSnkFormatText, qvx_UtilSnkFormatBinary}) {
    const std::string bytes = Write(tree.Get(), format);
    qvx_CUtilPtr<qvx_CUtilMemStream> mem(new qvx_CUtilMemStream(nullptr, "mem.snk", bytes.data(), static_cast<int>(bytes.size())));
    qvx_CUtilPtr<TrickleStream> pipe(new TrickleStream(bytes, 7));
    for (qvx_CUtilStream *stream : {static_cast<qvx_CUtilStream *>(mem.Get()), static_cast<qvx_CUtilStream *>(pipe.Get())}) {
      // Starts at a value that is no format code, so the check against format shows that the
      // reader set it. The reader is not told the format and has to find it from the bytes.
      int got = -1;
      qvx_CUtilPtr<qvx_CUtilSnkChunk> back = qvx_CUtilSnkWork::ReadStream(nullptr, "", stream, false, &got);
      ASSERT_TRUE(back) << stream->GetName().GetStr();
      EXPECT_TRUE(back->IsEqual(tree.Get())) << stream->GetName().GetStr();
      EXPECT_EQ(got, format);
      // The two streams have different names, so this also shows that the source follows the
      // stream the tree was read from.
      EXPECT_EQ(back->GetSource(), stream->GetName());
    }
  }
  qvx_CUtilPtr<qvx_CUtilMemStream> mem(new qvx_CUtilMemStream(nullptr, "mem.snk", "a = 1", 5));
  qvx_CUtilPtr<qvx_CUtilSnkChunk> simple = qvx_CUtilSnkWork::ReadStreamSimple(nullptr, "", mem.Get(), false);
  ASSERT_TRUE(simple);
  // Lines and columns count from 1: the field at the very start of the document is at 1:1.
  EXPECT_EQ(simple->FindField("a")->GetInfo(), "mem.snk:1:1");
}

TEST(SnkWork, ReadErrorsNameTheStream) {
  qvx_CUtilPtr<qvx_CEditorMsgHandler> handler = NewHandler();
  qvx_CUtilPtr<TrickleStream> pipe(new TrickleStream("a = 1\nb = @", 3));
  EXPECT_FALSE(qvx_CUtilSnkWork::ReadStreamSimple(handler.Get(), "cfg:1:1", pipe.Get(), false));
  // The location is that of the bad character, not the "cfg:1:1" of the request: in "b = @" the @
  // is the fifth character of the second line.
  EXPECT_EQ(FirstReport(*handler), "util/snk/util_snk_text.unexpected @ pipe.snk:2:5");

  // No stream: reported where the request came from.
  handler->Clear();
  int format = -1;
  EXPECT_FALSE(qvx_CUtilSnkWork::ReadStream(handler.Get(), "cfg:1:1", nullptr, false, &format));
  EXPECT_EQ(FirstReport(*handler), "util/snk/util_snk_work.null_stream @ cfg:1:1");
  // The format is set even when the read fails, here from -1 to text.
  EXPECT_EQ(format, qvx_UtilSnkFormatText);

  // A stream that failed has reported why; the reader adds nothing.
  handler->Clear();
  // The stream shares the handler with the reader, so a report from either of them would show up
  // in the count below.
  qvx_CUtilPtr<qvx_CUtilMemStream> failed(new qvx_CUtilMemStream(handler.Get(), "failed.snk", "a = 1", 5));
  failed->SetFailed();
  EXPECT_FALSE(qvx_CUtilSnkWork::ReadStreamSimple(handler.Get(), "cfg:1:1", failed.Get(), true));
  EXPECT_EQ(handler->GetRecords().size(), 0u);

  // The base stream cannot be read: it reports that, and the read answers null.
  qvx_CUtilPtr<qvx_CUtilStream> unreadable(new qvx_CUtilStream(handler.Get(), "base"));
  EXPECT_FALSE(qvx_CUtilSnkWork::ReadStreamSimple(handler.Get(), "cfg:1:1", unreadable.Get(), false));
  EXPECT_EQ(handler->GetCntOf("util/stream/util_stream.unsupported"), 1);
  // Together with the line above: the one record is the stream's own, and the reader added none.
  EXPECT_EQ(handler->GetRecords().size(), 1u);

  handler->Clear();
  // Null data with a size above zero and a negative size are both refused with the same report.
  // Null data with size 0, tried last, is a valid empty document and gives a tree, not null.
  EXPECT_FALSE(qvx_CUtilSnkWork::ReadMem(handler.Get(), "mem", nullptr, 3, false, nullptr));
  EXPECT_FALSE(qvx_CUtilSnkWork::ReadMem(handler.Get(), "mem", "abc", -1, false, nullptr));
  EXPECT_EQ(handler->GetCntOf("util/snk/util_snk_work.bad_size"), 2);
  ASSERT_TRUE(qvx_CUtilSnkWork::ReadMem(handler.Get(), "mem", nullptr, 0, false, nullptr));
}

TEST(SnkWork, WriteFailuresAreReportedAndFailTheStream) {
  qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = snk_test::Read("a = 1", nullptr);
  ASSERT_TRUE(tree);
  struct Case {
    int format;
    bool nullChunk;
    const char *report;
  };
  // Each row has one thing wrong: a null chunk comes with a valid format, and a bad format code
  // with a valid chunk. The expected report is therefore not a matter of which check runs first.
  const Case cases[] = {
      {qvx_UtilSnkFormatText, true, "util/snk/util_snk_work.null_chunk @ cfg:2:3"},
      {qvx_UtilSnkFormatBinary, true, "util/snk/util_snk_work.null_chunk @ cfg:2:3"},
      {7, false, "util/snk/util_snk_work.bad_format_code @ cfg:2:3"},
      {-1, false, "util/snk/util_snk_work.bad_format_code @ cfg:2:3"},
  };
  for (const Case &c : cases) {
    qvx_CUtilPtr<qvx_CEditorMsgHandler> handler = NewHandler();
    qvx_CUtilPtr<qvx_CUtilMemStream> stream(new qvx_CUtilMemStream(handler.Get(), "out.snk"));
    EXPECT_FALSE(qvx_CUtilSnkWork::WriteStream(handler.Get(), "cfg:2:3", stream.Get(), false, c.format,
                                               c.nullChunk ? nullptr : tree.Get()));
    EXPECT_TRUE(stream->IsFailed()) << c.report;
    EXPECT_EQ(FirstReport(*handler), c.report);
    // The arguments are refused before anything reaches the stream, so no half-written output is
    // left in it.
    EXPECT_EQ(stream->GetSize(), 0);
  }
  // A stream that cannot be written reports it itself; the writer answers false.
  for (int format : {qvx_UtilSnkFormatText, qvx_UtilSnkFormatBinary}) {
    // A new handler for each format keeps the count of one record meaningful in both rounds.
    qvx_CUtilPtr<qvx_CEditorMsgHandler> handler = NewHandler();
    qvx_CUtilPtr<qvx_CUtilStream> stream(new qvx_CUtilStream(handler.Get(), "base"));
    EXPECT_FALSE(qvx_CUtilSnkWork::WriteStream(handler.Get(), "cfg:2:3", stream.Get(), false, format, tree.Get()));
    EXPECT_TRUE(stream->IsFailed());
    EXPECT_EQ(FirstReport(*handler), "util/stream/util_stream.unsupported @ base");
    EXPECT_EQ(handler->GetRecords().size(), 1u);
  }
  qvx_CUtilPtr<qvx_CEditorMsgHandler> handler = NewHandler();
  EXPECT_FALSE(qvx_CUtilSnkWork::WriteStream(handler.Get(), "cfg:2:3", nullptr, false, 0, tree.Get()));
  EXPECT_EQ(FirstReport(*handler), "util/snk/util_snk_work.null_stream @ cfg:2:3");
}

TEST(SnkWork, FormatNamesAndCodes) {
  // def is the code to fall back on. An empty name takes it silently, an unknown name takes it and
  // is reported: "bin" with def 1 answers 1 and leaves one error. Names must match exactly, so
  // "Text" and "text " are unknown too.
  struct Case {
    const char *name;
    int def;
    int code;
    bool reported;
  };
  const Case cases[] = {
      {"", 0, 0, false},       {"", 1, 1, false},          {"text", 1, 0, false},   {"binary", 0, 1, false},
      {"Text", 0, 0, true},    {"bin", 1, 1, true},        {"text ", 0, 0, true},
  };
  for (const Case &c : cases) {
    qvx_CUtilPtr<qvx_CEditorMsgHandler> handler = NewHandler();
    EXPECT_EQ(qvx_CUtilSnkWork::GetSnkFormatCodeCheck(handler.Get(), "cfg.snk:4:14", c.name, c.def), c.code) << c.name;
    // Must stop the test on a mismatch, because the lines below index the first record.
    ASSERT_EQ(handler->GetRecords().size(), c.reported ? 1u : 0u) << c.name;
    if (!c.reported) continue;
    EXPECT_EQ(FirstReport(*handler), "util/snk/util_snk_work.unknown_format @ cfg.snk:4:14");
    EXPECT_EQ(handler->GetRecords()[0].severity, qvx_UtilMsgSevError);
    const std::string text = handler->GetRecords()[0].msg.FormatText().GetStr();
    EXPECT_NE(text.find(c.name), std::string::npos) << text;
    EXPECT_NE(text.find("\"text\" and \"binary\""), std::string::npos) << text;
  }
  EXPECT_STREQ(qvx_CUtilSnkWork::GetSnkFormatName(qvx_UtilSnkFormatText), "text");
  EXPECT_STREQ(qvx_CUtilSnkWork::GetSnkFormatName(qvx_UtilSnkFormatBinary), "binary");
  // Codes outside the two formats answer a null pointer, not an empty name, so a caller has to
  // check before using the text.
  EXPECT_EQ(qvx_CUtilSnkWork::GetSnkFormatName(2), nullptr);
  EXPECT_EQ(qvx_CUtilSnkWork::GetSnkFormatName(-1), nullptr);
}

// Memory that runs out anywhere in a read or a write: std::bad_alloc, or the right answer, and
// nothing left behind (the leak check of the test main catches that).
TEST(SnkWork, RunningOutOfMemoryLeavesNothingBehind) {
  // Covers an escape, nested and empty chunks, and repeated strings: i % 3 makes the twelve k
  // fields use just "s0", "s1" and "s2".
  std::string text = "desc = \"Mesh\\n\" name = \"m\" cond_array = { field_path = \"a/b\" int_cnt = 1 } {}\n";
  for (int i = 0; i < 12; ++i)
    text += "k" + std::to_string(i) + " = " + std::to_string(i) + " 0.5 \"s" + std::to_string(i % 3) + "\"\n";
  text += "deep = { a = { b = { c = 1 2 3 } } } { x = { } }\n";
  qvx_CUtilPtr<qvx_CUtilSnkChunk> expected = snk_test::Read(text, nullptr);
  ASSERT_TRUE(expected);
  const std::string binary = Write(expected.Get(), qvx_UtilSnkFormatBinary);
  for (const std::string &doc : {text, binary}) {
    for (bool keepPartial : {false, true}) {
      int hits = 0;
      // Round k lets the k-th allocation fail. There is no upper bound in the loop: it ends when a
      // round gets through without reaching its failing allocation.
      for (std::int64_t k = 1;; ++k) {
        const std::int64_t failedBefore = qvx_test::FailedCnt();
        // Declared outside the failure scope, so that the tree outlives it and IsEqual below runs
        // with allocation working again.
        qvx_CUtilPtr<qvx_CUtilSnkChunk> tree;
        bool threw = false;
        {
          qvx_test::ScopedAllocFailure failure(k);
          try {
            tree = snk_test::Read(doc, nullptr, keepPartial);
          } catch (const std::bad_alloc &) {
            threw = true;
          }
        }
        if (qvx_test::FailedCnt() == failedBefore) {
          // Past the last allocation: the whole tree.
          ASSERT_TRUE(tree && tree->IsEqual(expected.Get())) << k;
          break;
        }
        ++hits;
        // A failure that the reader gets round (none does today) must not change the answer.
        if (!threw) {
          // Null or the whole tree, with keepPartial set as well: a tree cut short by lack of
          // memory must not pass for a result.
          ASSERT_TRUE(!tree || tree->IsEqual(expected.Get())) << k;
        }
      }
      // Guards the test itself: if no failure were ever injected, the first round would end the
      // loop and prove nothing.
      EXPECT_GT(hits, 10);
    }
  }
  for (int format : {qvx_UtilSnkFormatText, qvx_UtilSnkFormatBinary}) {
    const std::string want = Write(expected.Get(), format);
    for (std::int64_t k = 1;; ++k) {
      const std::int64_t failedBefore = qvx_test::FailedCnt();
      std::string got;
      bool threw = false;
      {
        qvx_test::ScopedAllocFailure failure(k);
        try {
          got = Write(expected.Get(), format);
        } catch (const std::bad_alloc &) {
          threw = true;
        }
      }
      if (qvx_test::FailedCnt() == failedBefore) {
        EXPECT_EQ(got, want);
        break;
      }
      // Stricter than for reading: a write that met a failed allocation has to throw, and may not
      // return shortened output.
      EXPECT_TRUE(threw) << k;
    }
  }
}

// Chunks, fields and strings of a read tree are made when reached: running out of memory then
// throws, and leaves the tree whole, so that the next attempt gets everything.
TEST(SnkWork, RunningOutOfMemoryWhileReachingATreeLeavesItWhole) {
  const std::string text = "a = 1 2.5 \"s\" { b = { c = \"deep\" } } {}\nd = \"x\" \"y\" e = { f = 1 }\n";
  qvx_CUtilPtr<qvx_CUtilSnkChunk> expected = snk_test::Read(text, nullptr);
  ASSERT_TRUE(expected);
  const std::string whole = Show(expected.Get());
  int hits = 0;
  for (std::int64_t k = 1;; ++k) {
    // A new tree for each round, since parts already reached would need no allocation the next
    // time. It is read before the failure is armed, so k counts just the allocations made while
    // reaching.
    qvx_CUtilPtr<qvx_CUtilSnkChunk> tree = snk_test::Read(text, nullptr);
    ASSERT_TRUE(tree);
    const std::int64_t failedBefore = qvx_test::FailedCnt();
    {
      qvx_test::ScopedAllocFailure failure(k);
      try {
        // Reach everything, and change a field that still shows the document.
        tree->IsEqual(expected.Get());
        // The one change made to the tree: e goes from {f = 1} to 2 {f = 1}. The call after it can
        // still fail, which leaves the changed tree.
        tree->FindField("e")->AddInt(2);
        tree->FindField("d")->GetStrArray();
      } catch (const std::bad_alloc &) {
      }
    }
    // The catch above keeps no note of the exception, so the counter alone tells whether this
    // round met a failure.
    if (qvx_test::FailedCnt() == failedBefore) break;
    ++hits;
    // Show runs after the failure scope has ended and walks the tree again, so it must be able to
    // make whatever the failed attempt did not.
    const std::string now = Show(tree.Get());
    // Two results are allowed: the old text if the failure came before AddInt was done, or the
    // text with the 2 if it came later. Anything between them means a half-made change.
    EXPECT_TRUE(now == whole || now == "a = 1 2.5 \"s\" {b = {c = \"deep\"}} {} d = \"x\" \"y\" e = 2 {f = 1}\n") << k << ": " << now;
    // Stops the loop if failures never run out.
    ASSERT_LT(k, 10000);
  }
  EXPECT_GT(hits, 5);
}

}  // namespace
