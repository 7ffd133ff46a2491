/*
 * Checks CopyComplete, which moves the whole content of one stream into another and answers
 * whether that worked. Sources are memory streams, cached files and a test stream with short reads
 * or a planned failure; destinations are memory streams or files that replace their target when
 * closed. After a failure the tests look at three things: the destination's failed state, the
 * reports in the shared handler and, for files, the old target still in place.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "quorvex_util/util_file_faults.h"
#include "quorvex_util/util_mem_stream.h"
#include "quorvex_util/util_stream_work.h"
#include "util_file_test_support.h"

namespace {

using qvx_test::FileTest;

// A source that does not hold its content in memory: it hands out at most `piece` bytes a
// read and, with failAt set, fails (reported) once that many bytes have gone.
class PieceStream : public qvx_CUtilStream {
 public:
  // A negative failAt means the stream never fails. The handler goes to the base class, from which
  // Read fetches it for its report.
  PieceStream(qvx_CUtilMsgHandler *handler, const std::string &bytes, int piece, int failAt = -1)
      : qvx_CUtilStream(handler, "piece"), m_bytes(bytes), m_piece(piece), m_failAt(failAt) {}

  int Read(void *buf, int size) override {
    // Once failed, further reads give 0 and do not report again, so the number of reports stays
    // the same however often the copy asks.
    if (IsFailed()) return 0;
    // Tested before the bytes are handed out, so the read that crosses failAt still succeeds. With
    // pieces of 4096 and failAt 20000, five full reads bring m_pos to 20480 and the sixth fails.
    if (m_failAt >= 0 && m_pos >= m_failAt) {
      SetFailed();
      qvx_CUtilMsg msg("tests/util/piece.fails", "fails");
      qvx_CUtilMsgHandler::ReportTo(GetMsgHandler(), qvx_UtilMsgSevError, msg);
      // The same answer as at the end of the content, so a caller has to ask IsFailed to tell the
      // two apart.
      return 0;
    }
    // Becomes 0 at the end, and the two limits below can only lower it, so m_pos never passes the
    // size.
    int cnt = static_cast<int>(m_bytes.size()) - m_pos;
    if (cnt > size) cnt = size;
    if (cnt > m_piece) cnt = m_piece;
    std::memcpy(buf, m_bytes.data() + m_pos, static_cast<std::size_t>(cnt));
    m_pos += cnt;
    return cnt;
  }

 private:
  std::string m_bytes;
  int m_piece;
  int m_failAt;
  int m_pos = 0;
};

class CopyCompleteTest : public FileTest {};

TEST_F(CopyCompleteTest, CopiesEveryByteFromMemoryAndFromReads) {
  const std::string bytes = qvx_test::SampleBytes(100000);
  // A source that fills every read of the copy, one that answers short reads, and the end
  // falling exactly on a read's end.
  qvx_CUtilPtr<qvx_CUtilStream> sources[] = {
      new qvx_CUtilMemStream(m_handler.Get(), "mem", bytes.data(), static_cast<int>(bytes.size())),
      new PieceStream(m_handler.Get(), bytes, 1 << 30),
      new PieceStream(m_handler.Get(), bytes, 999),
      new PieceStream(m_handler.Get(), bytes.substr(0, 32768), 1 << 30),
      new qvx_CUtilMemStream(m_handler.Get(), "empty"),
  };
  // Matches sources by index; a source added there needs its text here and a higher loop bound.
  const std::string expected[] = {bytes, bytes, bytes, bytes.substr(0, 32768), ""};
  for (int i = 0; i < 5; ++i) {
    qvx_CUtilPtr<qvx_CUtilMemStream> dest(new qvx_CUtilMemStream(m_handler.Get(), "dest"));
    EXPECT_TRUE(qvx_CUtilStreamWork::CopyComplete(dest.Get(), sources[i].Get())) << i;
    // The data pointer may be null when nothing was written, and std::string must not be built
    // from null.
    EXPECT_TRUE(std::string(dest->GetData() ? dest->GetData() : "", static_cast<std::size_t>(dest->GetSize())) ==
                expected[i])
        << i;
    EXPECT_FALSE(dest->IsFailed());
  }
  EXPECT_EQ(Reports(), "");
}

TEST_F(CopyCompleteTest, CopiesACachedFileIntoADestinationFile) {
  const std::string bytes = qvx_test::SampleBytes(70000);
  ASSERT_TRUE(qvx_test::WriteFile(m_dir.Path("template.bin"), bytes));
  qvx_CUtilPtr<qvx_CUtilCachedFile> src = OpenCached(m_dir.Path("template.bin"));
  qvx_CUtilPtr<qvx_CUtilDestFile> dest = OpenDest(m_dir.Path("copy.bin"));
  EXPECT_TRUE(qvx_CUtilStreamWork::CopyComplete(dest.Get(), src.Get()));
  // The copy does not close the destination. Its file is checked only after this call, which is
  // what puts the content in place.
  EXPECT_TRUE(dest->Close());
  EXPECT_TRUE(src->Close());
  EXPECT_TRUE(qvx_test::ReadFile(m_dir.Path("copy.bin")) == bytes);
  EXPECT_EQ(Reports(), "");
}

TEST_F(CopyCompleteTest, ANullStreamIsReportedAndFailsTheDestination) {
  qvx_CUtilPtr<qvx_CUtilMemStream> dest(new qvx_CUtilMemStream(m_handler.Get(), "dest"));
  EXPECT_FALSE(qvx_CUtilStreamWork::CopyComplete(dest.Get(), nullptr));
  EXPECT_TRUE(dest->IsFailed());
  const qvx_CUtilMsg msg = OnlyReport();
  EXPECT_EQ(msg.m_ident, "util/stream/util_stream_work.null_stream");
  // The location is the name of the stream that was given.
  EXPECT_EQ(msg.GetLocation(), "dest");

  // OnlyReport below expects a single report, so the one from the first half has to go.
  m_handler->Clear();
  qvx_CUtilPtr<qvx_CUtilMemStream> src(new qvx_CUtilMemStream(m_handler.Get(), "src", "x", 1));
  EXPECT_FALSE(qvx_CUtilStreamWork::CopyComplete(nullptr, src.Get()));
  // With no destination, the report still reaches the handler, which here can come only from the
  // source.
  EXPECT_EQ(OnlyReport().m_ident, "util/stream/util_stream_work.null_stream");
  // With neither stream there is no handler: the report is printed.
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(qvx_CUtilStreamWork::CopyComplete(nullptr, nullptr));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("[util/stream/util_stream_work.null_stream]"),
            std::string::npos);
}

TEST_F(CopyCompleteTest, AFailedSourceLeavesTheOldTargetInPlace) {
  const std::string target = m_dir.Path("doc.bin");
  ASSERT_TRUE(qvx_test::WriteFile(target, "old"));
  // reports counts all errors of one copy. The missing file gives 1, the copy's own read_failed;
  // the failing stream gives 2, its own "fails" and then read_failed.
  struct Case {
    const char *name;
    qvx_CUtilPtr<qvx_CUtilStream> src;
    int reports;
  };
  // A missing file that need not exist has reported nothing: the copy must say why the
  // target was not written.
  Case cases[] = {
      {"missing file", OpenCached(m_dir.Path("none.bin"), qvx_UtilFileRead), 1},
      {"read failure midway", new PieceStream(m_handler.Get(), std::string(50000, 'z'), 4096, 20000), 2},
  };
  for (Case &c : cases) {
    m_handler->Clear();
    qvx_CUtilPtr<qvx_CUtilDestFile> dest = OpenDest(target);
    EXPECT_FALSE(qvx_CUtilStreamWork::CopyComplete(dest.Get(), c.src.Get())) << c.name;
    EXPECT_TRUE(dest->IsFailed());
    // Close has to answer false for a failed destination, and must not replace the target with the
    // bytes that did arrive.
    EXPECT_FALSE(dest->Close());
    EXPECT_EQ(qvx_test::ReadFile(target), "old") << c.name;
    // No temporary file may stay behind in the directory either.
    EXPECT_EQ(m_dir.ListNames(), "doc.bin");
    EXPECT_EQ(m_handler->GetCnt(qvx_UtilMsgSevError), c.reports) << Reports();
    EXPECT_EQ(m_handler->GetCntOf("util/stream/util_stream_work.read_failed"), 1) << Reports();
  }
}

TEST_F(CopyCompleteTest, AFailedWriteFailsTheCopyWithTheDestinationsReport) {
  const std::string target = m_dir.Path("doc.bin");
  ASSERT_TRUE(qvx_test::WriteFile(target, "old"));
  const std::string bytes = qvx_test::SampleBytes(40000);
  qvx_CUtilFileFaults faults;
  // The source gives 10000 bytes a read, so the first 10000 of the 40000 are accepted before the
  // failure: the target must survive a copy that had already begun.
  faults.failWriteAt = 2;
  const qvx_CUtilFileFaultScope scope(faults);
  // Read by read, so that the second write is the one that fails.
  qvx_CUtilPtr<qvx_CUtilStream> src(new PieceStream(m_handler.Get(), bytes, 10000));
  qvx_CUtilPtr<qvx_CUtilDestFile> dest = OpenDest(target);
  EXPECT_FALSE(qvx_CUtilStreamWork::CopyComplete(dest.Get(), src.Get()));
  EXPECT_FALSE(dest->Close());
  // One report in all: unlike a failed read, a failed write gets no second report from the copy.
  EXPECT_EQ(OnlyReport().m_ident, "util/stream/util_file.cannot_write");
  EXPECT_EQ(qvx_test::ReadFile(target), "old");

  // A destination that failed before is not written at all, and not reported again.
  m_handler->Clear();
  qvx_CUtilPtr<qvx_CUtilMemStream> failed(new qvx_CUtilMemStream(m_handler.Get(), "failed"));
  // Marks the stream as failed without a report, so the empty Reports() at the end speaks for the
  // copy alone.
  failed->SetFailed();
  qvx_CUtilPtr<qvx_CUtilMemStream> mem(new qvx_CUtilMemStream(m_handler.Get(), "mem", "abc", 3));
  EXPECT_FALSE(qvx_CUtilStreamWork::CopyComplete(failed.Get(), mem.Get()));
  EXPECT_EQ(failed->GetSize(), 0);
  EXPECT_EQ(Reports(), "");
}

}  // namespace
