/*
 * Exercises saving through qvx_CUtilDestFile, which gathers new content in a temporary file beside
 * the target and puts it in place only when Close succeeds. The order is open, Write in any number
 * of pieces, then Close; OpenDest does the first step and Save runs the whole sequence. A stream
 * that fails or is dropped before Close must leave the old bytes and no temporary file, so tests
 * read the target and also list the folder. Failures show in the answers of Write and Close.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "qvx_test_alloc.h"
#include "quorvex_util/util_file_faults.h"
#include "util_file_test_support.h"

namespace {

using qvx_test::FileTest;
namespace fs = std::filesystem;

// Adds an old document to FileTest, for the tests that must find it unchanged or replaced.
class DestFileTest : public FileTest {
 protected:
  // An existing file whose bytes must survive every failed save.
  std::string MakeOld(const char *name = "doc.snk") {
    const std::string path = m_dir.Path(name);
    // EXPECT_TRUE rather than ASSERT_TRUE, which returns without a value and so cannot stand in a
    // function returning a string.
    EXPECT_TRUE(qvx_test::WriteFile(path, m_oldBytes));
    return path;
  }
  // Differs from the texts saved over it, so comparing the whole file tells old from new.
  const std::string m_oldBytes = "desc = \"old\"\n";
};

TEST_F(DestFileTest, WritesANewFileInAnyPieces) {
  const std::string bytes = qvx_test::SampleBytes(300000);
  // One write, pieces that fill the buffer unevenly, and pieces larger than the buffer.
  for (std::size_t piece : {std::size_t(0), std::size_t(1000), std::size_t(70000)}) {
    const std::string path = m_dir.Path("new.bin");
    // Save is called with replacing switched off, so the file of the previous round would make
    // this one fail.
    fs::remove(path);
    EXPECT_TRUE(Save(path, bytes, false, piece)) << Reports();
    EXPECT_TRUE(qvx_test::ReadFile(path) == bytes) << piece;
    EXPECT_EQ(m_dir.ListNames(), "new.bin");
  }
  // Content of no bytes still makes a file.
  EXPECT_TRUE(Save(m_dir.Path("empty.bin"), ""));
  EXPECT_EQ(qvx_test::ReadFile(m_dir.Path("empty.bin")), "");
  EXPECT_EQ(Reports(), "");
}

TEST_F(DestFileTest, ReplacesAnExistingFileAndLeavesNoTemporaryFile) {
  const std::string path = MakeOld();
  qvx_CUtilPtr<qvx_CUtilDestFile> dest = OpenDest(path);
  ASSERT_TRUE(dest->Write("new", 3));
  // Until Close the old file is untouched, and the new content waits beside it.
  EXPECT_EQ(qvx_test::ReadFile(path), m_oldBytes);
  // The list must hold two names: the temporary one, beginning with a dot, the target's name and
  // another dot (9 characters), and at the end the target after a space (8 characters).
  const std::string names = m_dir.ListNames();
  EXPECT_EQ(names.substr(0, 9), ".doc.snk.") << names;
  EXPECT_EQ(names.substr(names.size() - 8), " doc.snk") << names;
  EXPECT_TRUE(dest->Close());
  // A second Close repeats the answer of the first.
  EXPECT_TRUE(dest->Close());
  EXPECT_EQ(qvx_test::ReadFile(path), "new");
  EXPECT_EQ(m_dir.ListNames(), "doc.snk");
  EXPECT_EQ(Reports(), "");
}

TEST_F(DestFileTest, WithoutReplaceExistingAnExistingTargetIsAnError) {
  const std::string path = MakeOld();
  EXPECT_FALSE(Save(path, "new", false));
  const qvx_CUtilMsg msg = OnlyReport();
  EXPECT_EQ(msg.m_ident, "util/stream/util_file.exists");
  EXPECT_EQ(msg.GetLocation().GetStr(), path);
  EXPECT_EQ(qvx_test::ReadFile(path), m_oldBytes);
  EXPECT_EQ(m_dir.ListNames(), "doc.snk");
}

TEST_F(DestFileTest, WithoutReplaceExistingATargetThatAppearsMeanwhileIsKept) {
  const std::string path = m_dir.Path("race.snk");
  qvx_CUtilPtr<qvx_CUtilDestFile> dest = OpenDest(path, false);
  ASSERT_TRUE(dest->Write("mine", 4));
  // The target appears after the open has found none, so only the commit in Close can notice it. A
  // check made just at the open would let "mine" overwrite "theirs".
  ASSERT_TRUE(qvx_test::WriteFile(path, "theirs"));
  EXPECT_FALSE(dest->Close());
  EXPECT_EQ(OnlyReport().m_ident, "util/stream/util_file.exists");
  EXPECT_EQ(qvx_test::ReadFile(path), "theirs");
  EXPECT_EQ(m_dir.ListNames(), "race.snk");
}

TEST_F(DestFileTest, FailedOrUnclosedStreamsKeepTheOldFile) {
  const std::string path = MakeOld();
  {
    qvx_CUtilPtr<qvx_CUtilDestFile> dest = OpenDest(path);
    ASSERT_TRUE(dest->Write("half", 4));
    // Dropped without Close.
  }
  // The end of the scope destroys the stream, and that alone has to remove the temporary file.
  EXPECT_EQ(qvx_test::ReadFile(path), m_oldBytes);
  EXPECT_EQ(m_dir.ListNames(), "doc.snk");
  {
    qvx_CUtilPtr<qvx_CUtilDestFile> dest = OpenDest(path);
    ASSERT_TRUE(dest->Write("half", 4));
    // The caller declares the content unusable: later writes are refused and Close does not
    // commit. Nothing is reported for it, as the check of Reports at the end shows.
    dest->SetFailed();
    EXPECT_FALSE(dest->Write("more", 4));
    EXPECT_FALSE(dest->Close());
  }
  EXPECT_EQ(qvx_test::ReadFile(path), m_oldBytes);
  EXPECT_EQ(m_dir.ListNames(), "doc.snk");
  {
    // A new file that is never closed is never made.
    qvx_CUtilPtr<qvx_CUtilDestFile> dest = OpenDest(m_dir.Path("never.snk"));
    ASSERT_TRUE(dest->Write("x", 1));
  }
  EXPECT_EQ(m_dir.ListNames(), "doc.snk");
  EXPECT_EQ(Reports(), "");
}

TEST_F(DestFileTest, WritingAfterCloseIsReportedAndKeepsTheAnswerOfClose) {
  const std::string path = m_dir.Path("closed.snk");
  qvx_CUtilPtr<qvx_CUtilDestFile> dest = OpenDest(path);
  ASSERT_TRUE(dest->Close());
  // Close has already committed an empty file, so these bytes have nowhere to go. The late write
  // is an error of its own and does not turn the answer of Close into false.
  EXPECT_FALSE(dest->Write("late", 4));
  EXPECT_EQ(OnlyReport().m_ident, "util/stream/util_file.closed");
  EXPECT_TRUE(dest->Close());
  EXPECT_EQ(qvx_test::ReadFile(path), "");
}

TEST_F(DestFileTest, TargetsThatCannotBeWrittenAreRefusedAndNothingIsMade) {
  struct Case {
    std::string path;
    const char *ident;
  };
  ASSERT_TRUE(fs::create_directory(m_dir.Path("folder")));
  const Case cases[] = {
      {m_dir.Path("no/such/folder/a.snk"), "util/stream/util_file.cannot_create"},
      {m_dir.Path("folder"), "util/stream/util_file.not_regular"},
      {"", "util/stream/util_file.bad_path"},
  };
  for (const Case &c : cases) {
    m_handler->Clear();
    qvx_CUtilPtr<qvx_CUtilDestFile> dest = OpenDest(c.path);
    EXPECT_TRUE(dest->IsFailed()) << c.path;
    // The stream has failed at the open. Write and Close answer false without reports of their
    // own, so the single one below is that of the open.
    EXPECT_FALSE(dest->Write("x", 1));
    EXPECT_FALSE(dest->Close());
    const qvx_CUtilMsg msg = OnlyReport();
    EXPECT_EQ(msg.m_ident, c.ident);
    EXPECT_EQ(msg.GetLocation().GetStr(), c.path);
  }
  // The missing folders of the first case have not been created on the way.
  EXPECT_EQ(m_dir.ListNames(), "folder");
  EXPECT_TRUE(fs::is_empty(m_dir.Path("folder")));
}

TEST_F(DestFileTest, Utf8AndVeryLongNamesAreWritten) {
  // The temporary name holds a part of the target's name; a name near the system's limit of
  // 255 bytes must still get a temporary file.
  std::string accents;
  // Seventy letters of two bytes make 140; with 100 bytes before and 4 after, the name has 244.
  for (int i = 0; i < 70; ++i) accents += "\xC3\xA9";
  const std::string names[] = {
      "\xE6\x97\xA5\xE6\x9C\xAC_\xC3\xA9t\xC3\xA9.snk",
      std::string(240, 'n') + ".snk",
      // Where the temporary name cuts this one (how much of it is kept depends on the length of
      // the machine's name), it must not cut an "\xC3\xA9" in two (Windows refuses a name that
      // is not UTF-8).
      std::string(100, 'x') + accents + ".snk",
  };
  for (const std::string &name : names) {
    const std::string path = m_dir.Path(name);
    EXPECT_TRUE(Save(path, "data")) << name << "\n" << Reports();
    EXPECT_EQ(qvx_test::ReadFile(path), "data");
    // Removing the target must leave the folder empty, which shows that no temporary file was left
    // under any name.
    fs::remove(fs::u8path(path));
    EXPECT_EQ(m_dir.ListNames(), "");
  }
}

#if !defined(_WIN32)
TEST_F(DestFileTest, ASymlinkedTargetIsReplacedWhereItLives) {
  ASSERT_TRUE(fs::create_directory(m_dir.Path("real")));
  ASSERT_TRUE(qvx_test::WriteFile(m_dir.Path("real/doc.snk"), m_oldBytes));
  // An absolute link, and a relative link to it: the chain is followed to its end.
  fs::create_symlink(m_dir.Path("real/doc.snk"), m_dir.Path("abs.snk"));
  // A relative link counts from the folder that holds it, not from the current one.
  fs::create_symlink("abs.snk", m_dir.Path("rel.snk"));
  EXPECT_TRUE(Save(m_dir.Path("rel.snk"), "through links")) << Reports();
  // A rename onto the link's own path would put a regular file in its place, so both links are
  // checked as well as the content at the end.
  EXPECT_TRUE(fs::is_symlink(m_dir.Path("rel.snk")));
  EXPECT_TRUE(fs::is_symlink(m_dir.Path("abs.snk")));
  EXPECT_EQ(qvx_test::ReadFile(m_dir.Path("real/doc.snk")), "through links");
  EXPECT_EQ(m_dir.ListNames(), "abs.snk real rel.snk");

  // A link to nothing yet makes the file where it points.
  fs::create_symlink("real/later.snk", m_dir.Path("dangling.snk"));
  EXPECT_TRUE(Save(m_dir.Path("dangling.snk"), "later")) << Reports();
  EXPECT_EQ(qvx_test::ReadFile(m_dir.Path("real/later.snk")), "later");
  EXPECT_TRUE(fs::is_symlink(m_dir.Path("dangling.snk")));

  // A loop of links is an error, not a hang.
  fs::create_symlink("loop_b", m_dir.Path("loop_a"));
  // Each link points to the other, so following them reaches no file and has to stop with an
  // error.
  fs::create_symlink("loop_a", m_dir.Path("loop_b"));
  m_handler->Clear();
  EXPECT_FALSE(Save(m_dir.Path("loop_a"), "x"));
  EXPECT_EQ(OnlyReport().m_ident, "util/stream/util_file.cannot_create");
}

TEST_F(DestFileTest, KeepsTheOldFilesPermissionsAndGivesNewOnesTheirs) {
  const std::string path = MakeOld();
  for (fs::perms perms : {fs::perms(0640), fs::perms(0755), fs::perms(0600)}) {
    fs::permissions(path, perms);
    EXPECT_TRUE(Save(path, "new")) << Reports();
    // The file written beside the target takes its place, so it has to be given the old file's
    // permissions, or each save would change them.
    EXPECT_EQ(fs::status(path).permissions(), perms);
  }
  const std::string fresh = m_dir.Path("fresh.snk");
  // A new file has no old permissions to keep and takes those passed here. 0600 grants nothing to
  // group or others, so a usual umask takes nothing from it.
  qvx_CUtilPtr<qvx_CUtilDestFile> dest = OpenDest(fresh, false, 0600);
  EXPECT_TRUE(dest->Close());
  EXPECT_EQ(fs::status(fresh).permissions(), fs::perms(0600));
}
#endif

TEST_F(DestFileTest, EveryFaultPointKeepsTheOldFileByteForByte) {
  struct Case {
    const char *name;
    qvx_CUtilFileFaults faults;
    const char *ident;
  };
  // One value for each point at which a save can fail, each arming that point alone.
  qvx_CUtilFileFaults open, write1, write2, flush, sync, rename;
  open.failOpen = true;
  write1.failWriteAt = 1;
  write2.failWriteAt = 2;
  flush.failFlush = true;
  sync.failSync = true;
  rename.failRename = true;
  const Case cases[] = {
      {"open", open, "util/stream/util_file.cannot_create"},
      {"first write", write1, "util/stream/util_file.cannot_write"},
      {"second write", write2, "util/stream/util_file.cannot_write"},
      {"flush", flush, "util/stream/util_file.cannot_write"},
      {"sync", sync, "util/stream/util_file.cannot_sync"},
      {"rename", rename, "util/stream/util_file.cannot_commit"},
  };
  const std::string path = MakeOld();
  for (const Case &c : cases) {
    m_handler->Clear();
    {
      const qvx_CUtilFileFaultScope scope(c.faults);
      qvx_CUtilPtr<qvx_CUtilDestFile> dest = OpenDest(path);
      // The answers of Write are not checked: depending on the case and on buffering, the failure
      // shows at the open, in a write or only in Close.
      dest->Write("new ", 4);
      dest->Write("content", 7);
      // Wherever the fault struck, Close has to tell of it, since this is the answer a caller
      // relies on.
      EXPECT_FALSE(dest->Close()) << c.name;
      EXPECT_TRUE(dest->IsFailed()) << c.name;
    }
    EXPECT_EQ(qvx_test::ReadFile(path), m_oldBytes) << c.name;
    EXPECT_EQ(m_dir.ListNames(), "doc.snk") << c.name;
    const qvx_CUtilMsg msg = OnlyReport();
    EXPECT_EQ(msg.m_ident, c.ident) << c.name;
    EXPECT_EQ(msg.GetLocation().GetStr(), path);
    const std::string text = msg.FormatText().GetStr();
    EXPECT_NE(text.find("\"" + path + "\""), std::string::npos) << text;
    EXPECT_NE(text.find(QVX_UTIL_FILE_FAULT_REASON), std::string::npos) << text;
  }
  // Once the scope has gone the same save succeeds.
  EXPECT_TRUE(Save(path, "new content"));
  EXPECT_EQ(qvx_test::ReadFile(path), "new content");
}

TEST_F(DestFileTest, AFailedAllocationThrowsAndKeepsTheOldFile) {
  const std::string path = MakeOld();
  // Made before the loop so that its own allocation is not among those that fail.
  const std::string bytes = qvx_test::SampleBytes(1000);
  // Each round fails one allocation later than the round before, until a save completes without
  // reaching the failing one.
  for (std::int64_t k = 1;; ++k) {
    bool threw = false;
    {
      const qvx_test::ScopedAllocFailure failure(k);
      try {
        // Pieces of 100 bytes split the 1000 into ten writes, so a failure can also fall between
        // two of them.
        EXPECT_TRUE(Save(path, bytes, true, 100));
      } catch (const std::bad_alloc &) {
        threw = true;
      }
    }
    if (!threw) break;
    // Checked after the failure scope has ended, because reading the file and listing the folder
    // allocate too. The exception has destroyed the stream by now, and with it the temporary file.
    EXPECT_EQ(qvx_test::ReadFile(path), m_oldBytes) << k;
    EXPECT_EQ(m_dir.ListNames(), "doc.snk") << k;
    ASSERT_LT(k, 100) << "the save never succeeds";
  }
  // The round that ended the loop did save, so the new bytes are in place.
  EXPECT_TRUE(qvx_test::ReadFile(path) == bytes);
}

}  // namespace
