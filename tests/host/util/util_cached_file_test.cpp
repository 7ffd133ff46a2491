#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "qvx_test_alloc.h"
#include "quorvex_util/util_file_faults.h"
#include "util_file_test_support.h"

#if !defined(_WIN32)
#  include <sys/stat.h>
#endif

namespace {

using qvx_test::ContentOf;
using qvx_test::FileTest;
namespace fs = std::filesystem;

// Adds nothing to FileTest; it only gives these tests a suite name of their own.
class CachedFileTest : public FileTest {};

TEST_F(CachedFileTest, HoldsTheWholeFileAndReadsItInAnyPieces) {
  const std::string samples[] = {"", "x", "desc = \"Mesh\"\n", qvx_test::SampleBytes(200000)};
  for (const std::string &bytes : samples) {
    const std::string path = m_dir.Path("sample.bin");
    ASSERT_TRUE(qvx_test::WriteFile(path, bytes));
    qvx_CUtilPtr<qvx_CUtilCachedFile> file = OpenCached(path);
    EXPECT_FALSE(file->IsFailed());
    // Compared as a truth, so that a failure does not print 200 KB of bytes.
    EXPECT_TRUE(ContentOf(file.Get()) == bytes);
    std::string read;
    // The size is no divisor of the largest sample: 200000 is 257 pieces of 777 bytes and a last
    // one of 311, so a short read is covered too.
    char piece[777];
    // Read starts at the first byte although ContentOf has already looked at the content, and its
    // answer of 0 at the end stops the loop.
    for (int cnt; (cnt = file->Read(piece, sizeof piece)) > 0;) read.append(piece, static_cast<std::size_t>(cnt));
    EXPECT_TRUE(read == bytes);
    EXPECT_EQ(file->Read(piece, sizeof piece), 0);
    EXPECT_TRUE(file->Close());
    // Closing gives the content back; a second Close answers the same.
    EXPECT_EQ(ContentOf(file.Get()), "<none>");
    // After Close a read answers 0, just as at the end of the content.
    EXPECT_EQ(file->Read(piece, sizeof piece), 0);
    EXPECT_TRUE(file->Close());
  }
  EXPECT_EQ(Reports(), "");
}

TEST_F(CachedFileTest, SizeLimitHoldsAtTheLimitAndRefusesOneByteMore) {
  const std::string path = m_dir.Path("ten.bin");
  ASSERT_TRUE(qvx_test::WriteFile(path, "0123456789"));
  struct Case {
    std::int64_t maxSize;
    bool fits;
  };
  // A negative limit asks for none of the caller's own, whereas 0 is a real limit that ten bytes
  // exceed.
  const Case cases[] = {{10, true}, {11, true}, {-1, true}, {-7, true}, {9, false}, {0, false}};
  for (const Case &c : cases) {
    m_handler->Clear();
    qvx_CUtilPtr<qvx_CUtilCachedFile> file = OpenCached(path, qvx_UtilFileRead, c.maxSize);
    EXPECT_EQ(file->IsFailed(), !c.fits) << c.maxSize;
    if (c.fits) {
      EXPECT_EQ(ContentOf(file.Get()), "0123456789");
      EXPECT_EQ(Reports(), "");
    } else {
      // A refused file hands out nothing, not even the part that would fit, and Close answers
      // false, so a caller that checks only Close still learns of the failure.
      EXPECT_EQ(ContentOf(file.Get()), "<none>");
      char byte;
      EXPECT_EQ(file->Read(&byte, 1), 0);
      const qvx_CUtilMsg msg = OnlyReport();
      EXPECT_EQ(msg.m_ident, "util/stream/util_file.too_large");
      EXPECT_EQ(msg.GetLocation().GetStr(), path);
      EXPECT_EQ(msg.FormatText().GetStr(),
                "\"" + path + "\" is larger than the limit of " + std::to_string(c.maxSize) + " bytes.");
      EXPECT_FALSE(file->Close());
    }
  }
  // An empty file fits a limit of 0.
  ASSERT_TRUE(qvx_test::WriteFile(path, ""));
  EXPECT_FALSE(OpenCached(path, qvx_UtilFileRead, 0)->IsFailed());
}

// The host's own limit, which every read that asks for no smaller one gets (-1), and which a
// larger maxSize cannot raise. A sparse file of that size costs no disk.
TEST_F(CachedFileTest, TheHostsLimitHoldsForEveryRead) {
  const std::string atLimit = m_dir.Path("at_limit.bin");
  const std::string pastLimit = m_dir.Path("past_limit.bin");
  ASSERT_TRUE(qvx_test::WriteFile(atLimit, "head"));
  ASSERT_TRUE(qvx_test::WriteFile(pastLimit, "head"));
  // The file has to exist before it can be resized; the bytes added after "head" read as zeros.
  fs::resize_file(fs::u8path(atLimit), static_cast<std::uintmax_t>(qvx_UtilFileMaxSize));
  fs::resize_file(fs::u8path(pastLimit), static_cast<std::uintmax_t>(qvx_UtilFileMaxSize) + 1);
  for (const std::int64_t maxSize : {std::int64_t(-1), qvx_UtilFileMaxSize + 100}) {
    m_handler->Clear();
    {
      // This file lives in a scope of its own so that its very large content is released before
      // the next open.
      qvx_CUtilPtr<qvx_CUtilCachedFile> file = OpenCached(atLimit, qvx_UtilFileRead, maxSize);
      int size = 0;
      const char *data = file->GetMemContent(&size);
      // Asserted because the bytes behind the pointer are read below; a failed open would give
      // null.
      ASSERT_NE(data, nullptr) << Reports();
      EXPECT_EQ(size, qvx_UtilFileMaxSize);
      EXPECT_EQ(std::string(data, 4), "head");
    }
    // One byte more is refused.
    qvx_CUtilPtr<qvx_CUtilCachedFile> file = OpenCached(pastLimit, qvx_UtilFileRead, maxSize);
    EXPECT_TRUE(file->IsFailed());
    EXPECT_EQ(ContentOf(file.Get()), "<none>");
    const qvx_CUtilMsg msg = OnlyReport();
    EXPECT_EQ(msg.m_ident, "util/stream/util_file.too_large");
    EXPECT_EQ(msg.FormatText().GetStr(), "\"" + pastLimit + "\" is larger than the limit of " +
                                             std::to_string(qvx_UtilFileMaxSize) + " bytes.");
  }
}

#if defined(__linux__)
// Files under /proc claim a size of 0 and hold more: only reading can tell how large they are,
// which is the case of a file that grows while it is read.
TEST_F(CachedFileTest, ReadingStopsAtTheLimitWhenTheFileIsLargerThanItsSize) {
  qvx_CUtilPtr<qvx_CUtilCachedFile> whole = OpenCached("/proc/self/status");
  ASSERT_FALSE(whole->IsFailed()) << Reports();
  int size = 0;
  whole->GetMemContent(&size);
  // The content must be longer than 100 bytes, or the limit of 100 used below would not be
  // crossed.
  ASSERT_GT(size, 100);
  EXPECT_NE(ContentOf(whole.Get()).find("Name:"), std::string::npos);

  qvx_CUtilPtr<qvx_CUtilCachedFile> limited = OpenCached("/proc/self/status", qvx_UtilFileRead, 100);
  EXPECT_TRUE(limited->IsFailed());
  EXPECT_EQ(ContentOf(limited.Get()), "<none>");
  EXPECT_EQ(OnlyReport().m_ident, "util/stream/util_file.too_large");
}
#endif

TEST_F(CachedFileTest, MissingFileFailsAndIsReportedOnlyWhenItMustExist) {
  const std::string path = m_dir.Path("absent/none.snk");
  // Without qvx_UtilFileMustExist a missing file is still a failure, but a silent one, so a caller
  // can try optional files. The missing folder in the path counts the same.
  qvx_CUtilPtr<qvx_CUtilCachedFile> quiet = OpenCached(path, qvx_UtilFileRead);
  EXPECT_TRUE(quiet->IsFailed());
  EXPECT_EQ(ContentOf(quiet.Get()), "<none>");
  EXPECT_EQ(Reports(), "");

  qvx_CUtilPtr<qvx_CUtilCachedFile> loud = OpenCached(path, qvx_UtilFileRead | qvx_UtilFileMustExist);
  EXPECT_TRUE(loud->IsFailed());
  const qvx_CUtilMsg msg = OnlyReport();
  EXPECT_EQ(msg.m_ident, "util/stream/util_file.cannot_open");
  EXPECT_EQ(msg.GetLocation().GetStr(), path);
  const std::string text = msg.FormatText().GetStr();
  const std::string start = "Cannot open \"" + path + "\": ";
  EXPECT_EQ(text.substr(0, start.size()), start);
  // The wording of the reason differs between systems, so here it only has to be longer than a
  // closing period and one more character.
  EXPECT_GT(text.size(), start.size() + 2) << "the system's reason";
#if !defined(_WIN32)
  // On these systems the reason is known exactly: the text for ENOENT, followed by a period.
  EXPECT_EQ(text, start + std::strerror(ENOENT) + ".");
#endif
  EXPECT_FALSE(loud->Close());
}

TEST_F(CachedFileTest, RefusesWhatIsNotARegularFile) {
  // The test folder itself is the first case: a path that exists but holds no bytes to read.
  std::vector<std::string> notRegular = {m_dir.Path()};
#if defined(_WIN32)
  notRegular.push_back("NUL");
#else
  notRegular.push_back("/dev/null");
  // A pipe without a writer: opening it must neither block nor succeed.
  notRegular.push_back(m_dir.Path("fifo"));
  // back() is the pipe's path just added, so this must follow the push_back.
  ASSERT_EQ(mkfifo(notRegular.back().c_str(), 0600), 0);
#endif
  for (const std::string &path : notRegular) {
    m_handler->Clear();
    qvx_CUtilPtr<qvx_CUtilCachedFile> file = OpenCached(path);
    EXPECT_TRUE(file->IsFailed()) << path;
    const qvx_CUtilMsg msg = OnlyReport();
    EXPECT_EQ(msg.m_ident, "util/stream/util_file.not_regular") << path;
    EXPECT_EQ(msg.FormatText().GetStr(), "\"" + path + "\" is not a regular file.");
  }
}

TEST_F(CachedFileTest, PathsAreUtf8AndRelativeOnesStartAtTheBaseFolder) {
  // The literal is split after \x9F because a hex escape takes in every hex digit that follows,
  // and the next letter, e, is one.
  const std::string name = "Gr\xC3\xBC\xC3\x9F" "e_\xE6\x97\xA5\xE6\x9C\xAC.snk";
  ASSERT_TRUE(qvx_test::WriteFile(m_dir.Path(name), "utf-8"));
  EXPECT_EQ(ContentOf(OpenCached(m_dir.Path(name)).Get()), "utf-8");

  const qvx_CUtilStr base(m_dir.Path().c_str());
  // The base folder is given without and with a slash at its end; GetName must answer the same
  // joined path for both.
  for (const qvx_CUtilStr &folder : {base, qvx_CUtilStr((m_dir.Path() + "/").c_str())}) {
    qvx_CUtilPtr<qvx_CUtilCachedFile> relative(
        new qvx_CUtilCachedFile(m_handler.Get(), "", folder, name.c_str(), qvx_UtilFileMustExist, -1));
    EXPECT_EQ(ContentOf(relative.Get()), "utf-8");
    EXPECT_EQ(relative->GetName().GetStr(), m_dir.Path(name));
  }
  // An absolute path ignores the base folder.
  qvx_CUtilPtr<qvx_CUtilCachedFile> absolute(new qvx_CUtilCachedFile(
      m_handler.Get(), "", "/elsewhere", m_dir.Path(name).c_str(), qvx_UtilFileMustExist, -1));
  EXPECT_EQ(ContentOf(absolute.Get()), "utf-8");
  EXPECT_EQ(Reports(), "");
}

TEST_F(CachedFileTest, UnusablePathsAreRefused) {
  // The length is passed because a plain C string would end at the zero byte and become the usable
  // name "a".
  const qvx_CUtilStr paths[] = {"", qvx_CUtilStr("a\0b", 3)};
  for (const qvx_CUtilStr &path : paths) {
    m_handler->Clear();
    qvx_CUtilPtr<qvx_CUtilCachedFile> file(new qvx_CUtilCachedFile(m_handler.Get(), "", "", path, 0, -1));
    EXPECT_TRUE(file->IsFailed());
    EXPECT_EQ(OnlyReport().m_ident, "util/stream/util_file.bad_path");
  }
}

TEST_F(CachedFileTest, ANoteLocatedByInfoSaysWhereTheFileWasAskedFor) {
  const std::string path = m_dir.Path("none.snk");
  // The returned object is dropped at once, as only the reports matter. The last argument is the
  // place that asked for the file, and it becomes the location of the note.
  OpenCached(path, qvx_UtilFileMustExist, -1, "cfg.snk:4:13");
  EXPECT_EQ(m_handler->GetCnt(qvx_UtilMsgSevError), 1);
  // One error and one note, in that order; the assertion keeps the access to index 1 within range.
  ASSERT_EQ(m_handler->GetRecords().size(), 2u);
  const qvx_CEditorMsgHandler::Record &note = m_handler->GetRecords()[1];
  EXPECT_EQ(note.severity, qvx_UtilMsgSevNote);
  EXPECT_EQ(note.msg.m_ident, "util/stream/util_file.requested_here");
  EXPECT_EQ(note.msg.GetLocation(), "cfg.snk:4:13");
  EXPECT_EQ(note.msg.FormatText().GetStr(), "\"" + path + "\" was asked for here.");
}

TEST_F(CachedFileTest, InjectedOpenAndReadFailuresAreReportedWithTheFaultReason) {
  const std::string path = m_dir.Path("present.snk");
  ASSERT_TRUE(qvx_test::WriteFile(path, "content"));
  struct Case {
    const char *name;
    qvx_CUtilFileFaults faults;
    const char *ident;
  };
  // Each value arms a single point, so the ident reported can be traced to one cause.
  qvx_CUtilFileFaults open, read;
  open.failOpen = true;
  read.failRead = true;
  const Case cases[] = {{"open", open, "util/stream/util_file.cannot_open"},
                        {"read", read, "util/stream/util_file.cannot_read"}};
  for (const Case &c : cases) {
    m_handler->Clear();
    {
      // The faults hold until the end of this block, so the object is opened, checked and
      // destroyed under them, while the report is examined afterwards.
      const qvx_CUtilFileFaultScope scope(c.faults);
      qvx_CUtilPtr<qvx_CUtilCachedFile> file = OpenCached(path);
      EXPECT_TRUE(file->IsFailed()) << c.name;
      // After a failed read no partial content may be handed out.
      EXPECT_EQ(ContentOf(file.Get()), "<none>");
    }
    const qvx_CUtilMsg msg = OnlyReport();
    EXPECT_EQ(msg.m_ident, c.ident) << c.name;
    EXPECT_EQ(msg.GetLocation().GetStr(), path);
    // The injected reason stands in the message where the system's own reason would.
    EXPECT_NE(std::string(msg.FormatText().GetStr()).find(QVX_UTIL_FILE_FAULT_REASON), std::string::npos);
  }
  // The scope has cleared the points.
  EXPECT_FALSE(OpenCached(path)->IsFailed());
}

TEST_F(CachedFileTest, AFailedAllocationThrowsAndLeavesNothingBehind) {
  const std::string path = m_dir.Path("alloc.bin");
  ASSERT_TRUE(qvx_test::WriteFile(path, qvx_test::SampleBytes(5000)));
  // Round k lets the k-th allocation fail, so the failure moves one allocation further each time
  // until a round completes without reaching it.
  for (std::int64_t k = 1;; ++k) {
    bool threw = false;
    {
      const qvx_test::ScopedAllocFailure failure(k);
      try {
        qvx_CUtilPtr<qvx_CUtilCachedFile> file = OpenCached(path);
        // This comparison allocates inside the scope as well, so a later k can hit it instead of
        // the open; the catch treats both alike.
        EXPECT_TRUE(ContentOf(file.Get()) == qvx_test::SampleBytes(5000));
      } catch (const std::bad_alloc &) {
        threw = true;
      }
    }
    if (!threw) break;
    // Bounds the loop, which would otherwise run forever if each round kept throwing.
    ASSERT_LT(k, 100) << "the open never succeeds";
  }
}

}  // namespace
