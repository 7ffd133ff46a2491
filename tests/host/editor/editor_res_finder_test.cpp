// The editor's resource finder: name rules, folder order, missing resources, what it opens.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editor/editor_msg_handler.h"
#include "editor/editor_res_finder.h"
#include "qvx_test_files.h"
#include "quorvex_util/util_file_faults.h"
#include "quorvex_util/util_stream.h"

namespace {

// Each test starts from two folders on disk, a and b, which share one file name, and a finder that
// was given a before b. Most tests go through Open, which hands OpenRes a path and a flag that
// already hold wrong values, so an empty path and a false flag afterwards must have been written
// by the finder. What was found is judged by content and path, and what went wrong by the records
// in the handler that the finder reports to. Those records pile up from call to call, so a test
// that counts them for several names clears the handler in between.
std::string Std(const qvx_CUtilStr &str) { return std::string(str.GetStr(), static_cast<std::size_t>(str.GetLen())); }

class EditorResFinder : public ::testing::Test {
 protected:
  // The members are built before this body runs, so dir and finder can be used here although they
  // are declared further down. both.txt lies in both folders and only_b.txt in b alone, while sub
  // is a folder in each. The order of the two AddFolder calls is the search order that the tests
  // rely on.
  EditorResFinder() {
    std::filesystem::create_directories(std::filesystem::u8path(dir.Path("a/sub")));
    std::filesystem::create_directories(std::filesystem::u8path(dir.Path("b/sub")));
    qvx_test::WriteFile(dir.Path("a/both.txt"), "from a");
    qvx_test::WriteFile(dir.Path("b/both.txt"), "from b");
    qvx_test::WriteFile(dir.Path("b/sub/only_b.txt"), "only b");
    finder.AddFolder(dir.Path("a"));
    finder.AddFolder(dir.Path("b"));
  }

  struct Opened {
    qvx_CUtilStr path;
    qvx_CUtilPtr<qvx_CUtilStream> stream;
    // Starts true, so a false result is one that OpenRes has set.
    bool isOverride = true;
  };

  // The default context is a location in the form file:line:column. The tests expect it back
  // unchanged from GetLocation, which ties a report to whoever asked for the resource.
  Opened Open(const qvx_CUtilStr &name, bool reportMissing = true, bool forWrite = false,
              const char *context = "cfg.snk:4:12") {
    Opened opened;
    opened.path = "stale";  // every output is emptied first
    finder.OpenRes(context, name, reportMissing, forWrite, opened.path, opened.stream, opened.isOverride, 0);
    return opened;
  }

  // Reads on from the stream's current position until Read answers 0, so a second call on the same
  // stream would find nothing left. The bytes are appended by count because buf gets no
  // terminating zero.
  static std::string Content(qvx_CUtilStream *stream) {
    std::string bytes;
    char buf[64];
    while (const int got = stream->Read(buf, sizeof buf)) bytes.append(buf, static_cast<std::size_t>(got));
    return bytes;
  }

  qvx_test::TempDir dir;
  // Must stay above finder: members are built in the order of declaration, and the finder takes
  // this pointer. They are destroyed in reverse, so the handler outlives the finder.
  qvx_CUtilPtr<qvx_CEditorMsgHandler> handler{new qvx_CEditorMsgHandler(nullptr)};
  qvx_CEditorResFinder finder{handler.Get()};
};

TEST_F(EditorResFinder, NameRules) {
  // Every accepted name is found; every refused one is one report naming it, and never found,
  // even where a file of that name exists.
  qvx_test::WriteFile(dir.Path("a/..x"), "dots");
  // With these two files in place, "..x" and "sub/x." show that only a whole part equal to ".."
  // counts as climbing, not just any name with dots at its start or end.
  qvx_test::WriteFile(dir.Path("a/sub/x."), "dot");
  struct Case {
    std::string name;
    const char *reason;  // null: accepted
  };
  // Some refused names would lead to a real file if they were followed: "sub/../both.txt" ends at
  // a/both.txt. Their refusal therefore comes from the form of the name and not from a failed
  // search.
  const Case cases[] = {
      {"both.txt", nullptr},
      {"sub/only_b.txt", nullptr},
      {"sub\\only_b.txt", nullptr},
      {"./sub/./only_b.txt", nullptr},
      {"sub//only_b.txt", nullptr},
      {"..x", nullptr},
      {"sub/x.", nullptr},
      {"", "the name is empty"},
      {"/etc/hostname", "the name is absolute"},
      {dir.Path("a/both.txt"), "the name is absolute"},
      {"\\both.txt", "the name is absolute"},
      {"\\\\server\\share\\both.txt", "the name is absolute"},
      {"C:/both.txt", "the name is absolute"},
      {"c:both.txt", "the name is absolute"},
      {"..", "the name climbs out of the resource folders with \"..\""},
      {"../a/both.txt", "the name climbs out of the resource folders with \"..\""},
      {"sub/../both.txt", "the name climbs out of the resource folders with \"..\""},
      {"sub\\..\\both.txt", "the name climbs out of the resource folders with \"..\""},
      {"sub/..", "the name climbs out of the resource folders with \"..\""},
      {std::string("both.txt\0/../x", 14), "the name holds a zero character"},
  };
  for (const Case &c : cases) {
    // The length is passed along so that a zero inside the name survives. The last case has 8
    // characters, the zero and 5 more, 14 in all; cut at the zero it would be the accepted name
    // "both.txt". It also holds "..", yet the zero is the reason expected.
    const qvx_CUtilStr name(c.name.data(), static_cast<int>(c.name.size()));
    handler->Clear();
    Opened opened = Open(name);
    // HasRes runs before the records are counted, so the single record expected below also shows
    // that HasRes adds none of its own.
    EXPECT_EQ(finder.HasRes(name), c.reason == nullptr) << c.name;
    if (!c.reason) {
      EXPECT_TRUE(opened.stream) << c.name;
      EXPECT_TRUE(handler->GetRecords().empty()) << c.name;
      continue;
    }
    EXPECT_TRUE(opened.stream.IsNull()) << c.name;
    EXPECT_TRUE(opened.path.IsEmpty()) << c.name;
    EXPECT_FALSE(opened.isOverride) << c.name;
    // Fatal on purpose: without a record, the index below would reach into an empty list.
    ASSERT_EQ(handler->GetRecords().size(), 1u) << c.name;
    const qvx_CEditorMsgHandler::Record &record = handler->GetRecords()[0];
    EXPECT_EQ(record.severity, qvx_UtilMsgSevError) << c.name;
    EXPECT_EQ(record.msg.m_ident, "editor/editor_res_finder.bad_name") << c.name;
    EXPECT_EQ(record.msg.GetLocation(), "cfg.snk:4:12") << c.name;
    EXPECT_EQ(record.msg.GetInfo(1), name) << c.name;
    EXPECT_EQ(record.msg.GetInfo(2), c.reason) << c.name;
  }
}

TEST_F(EditorResFinder, FirstFolderThatHoldsTheNameWins) {
  Opened both = Open("both.txt");
  ASSERT_TRUE(both.stream);
  EXPECT_EQ(Content(both.stream.Get()), "from a");
  EXPECT_EQ(Std(both.path), dir.Path("a/both.txt"));
  // The flag is true here, where b holds the name as well, and false for only_b.txt, which a
  // single folder holds.
  EXPECT_TRUE(both.isOverride);
  // The caller's pointer is the only reference, so the finder keeps no hold on a stream it has
  // handed out.
  EXPECT_EQ(both.stream->GetRefCnt(), 1);

  Opened onlyB = Open("sub\\only_b.txt");
  ASSERT_TRUE(onlyB.stream);
  EXPECT_EQ(Content(onlyB.stream.Get()), "only b");
  // The name was asked for with a backslash, but the path comes back with forward slashes.
  EXPECT_EQ(Std(onlyB.path), dir.Path("b/sub/only_b.txt"));
  EXPECT_FALSE(onlyB.isOverride);
  EXPECT_TRUE(onlyB.stream->Close());
  EXPECT_TRUE(handler->GetRecords().empty());

  EXPECT_EQ(finder.GetResFolderCnt(), 2);
  EXPECT_EQ(Std(finder.GetResFolder(0)), dir.Path("a"));
  EXPECT_EQ(Std(finder.GetResFolder(1)), dir.Path("b"));
  // Valid indexes are 0 and 1 here; one past either end answers an empty string.
  EXPECT_TRUE(finder.GetResFolder(2).IsEmpty());
  EXPECT_TRUE(finder.GetResFolder(-1).IsEmpty());
}

TEST_F(EditorResFinder, MissingResourceIsReportedOnlyWhenAskedTo) {
  Opened quiet = Open("nonesuch.txt", false);
  EXPECT_TRUE(quiet.stream.IsNull());
  EXPECT_TRUE(quiet.path.IsEmpty());
  EXPECT_TRUE(handler->GetRecords().empty());
  EXPECT_FALSE(finder.HasRes("nonesuch.txt"));

  Opened loud = Open("nonesuch.txt", true);
  EXPECT_TRUE(loud.stream.IsNull());
  // The quiet Open and HasRes left no record, so this one belongs to the loud call alone.
  ASSERT_EQ(handler->GetRecords().size(), 1u);
  const qvx_CUtilMsg &msg = handler->GetRecords()[0].msg;
  EXPECT_EQ(msg.m_ident, "editor/editor_res_finder.not_found");
  EXPECT_EQ(msg.GetLocation(), "cfg.snk:4:12");
  EXPECT_EQ(msg.GetInfo(1), "nonesuch.txt");
  // The report lists the searched folders in search order, each in quotes and separated by a
  // comma.
  EXPECT_EQ(Std(msg.GetInfo(2)), "\"" + dir.Path("a") + "\", \"" + dir.Path("b") + "\"");
}

TEST_F(EditorResFinder, WithoutFoldersNothingIsFoundAndTheReportSaysSo) {
  qvx_CEditorResFinder empty(handler.Get());
  EXPECT_FALSE(empty.HasRes("both.txt"));
  qvx_CUtilStr path;
  qvx_CUtilPtr<qvx_CUtilStream> stream;
  bool isOverride = true;
  empty.OpenRes("", "both.txt", true, false, path, stream, isOverride, 0);
  EXPECT_TRUE(stream.IsNull());
  ASSERT_EQ(handler->GetRecords().size(), 1u);
  EXPECT_EQ(handler->GetRecords()[0].msg.GetLocation(), "");
  EXPECT_EQ(handler->GetRecords()[0].msg.GetInfo(2), "there are none");
}

TEST_F(EditorResFinder, FoldersAndFolderNamesThatAreNotWhatTheySeemAreSkipped) {
  // A "folder" that is a file, and a name that is a folder in the first folder: neither
  // stops the search.
  qvx_test::WriteFile(dir.Path("plain_file"), "not a folder");
  qvx_test::WriteFile(dir.Path("b/sub2"), "a file in b");
  std::filesystem::create_directories(std::filesystem::u8path(dir.Path("a/sub2")));
  qvx_CEditorResFinder odd(handler.Get());
  odd.AddFolder(dir.Path("plain_file"));
  odd.AddFolder(dir.Path("missing_folder"));
  odd.AddFolder(dir.Path("a"));
  // The added slash must not show up doubled: the path expected below is still b/sub2.
  odd.AddFolder(dir.Path("b") + "/");

  EXPECT_TRUE(odd.HasRes("both.txt"));
  EXPECT_TRUE(odd.HasRes("sub2"));
  // sub is a folder in both a and b, so no file of that name exists to be found.
  EXPECT_FALSE(odd.HasRes("sub"));
  qvx_CUtilStr path;
  qvx_CUtilPtr<qvx_CUtilStream> stream;
  bool isOverride = true;
  odd.OpenRes("", "sub2", true, false, path, stream, isOverride, 0);
  ASSERT_TRUE(stream);
  EXPECT_EQ(Content(stream.Get()), "a file in b");
  EXPECT_EQ(Std(path), dir.Path("b/sub2"));
  // a/sub2 is a folder and does not count as a second holder of the name, so nothing is
  // overridden.
  EXPECT_FALSE(isOverride);

  // The outputs still hold the stream and path of sub2, so a null stream afterwards shows that a
  // failed search drops what the caller passed in.
  odd.OpenRes("", "sub", false, false, path, stream, isOverride, 0);
  EXPECT_TRUE(stream.IsNull());
  EXPECT_TRUE(handler->GetRecords().empty());
}

TEST_F(EditorResFinder, FoundFileThatCannotBeReadIsTheFilesErrorAndNoOtherFolderIsTried) {
  qvx_CUtilFileFaults faults;
  faults.failRead = true;
  // Set up only now, after the fixture has written its files, and in force until the test ends.
  qvx_CUtilFileFaultScope scope(faults);
  Opened opened = Open("both.txt");
  EXPECT_TRUE(opened.stream.IsNull());
  EXPECT_TRUE(opened.path.IsEmpty());
  EXPECT_FALSE(opened.isOverride);
  ASSERT_GE(handler->GetRecords().size(), 1u);
  const qvx_CEditorMsgHandler::Record &error = handler->GetRecords()[0];
  EXPECT_EQ(error.severity, qvx_UtilMsgSevError);
  // The first record points at the copy in a. Had the search gone on, b/both.txt would have been
  // the next candidate.
  EXPECT_EQ(Std(error.msg.GetLocation()), dir.Path("a/both.txt"));
  EXPECT_EQ(handler->GetCntOf("editor/editor_res_finder.not_found"), 0);
  // The file names who asked for it.
  EXPECT_EQ(handler->GetRecords().back().msg.GetLocation(), "cfg.snk:4:12");
}

TEST_F(EditorResFinder, WritingIsRefusedWithAReportEvenForAResourceThatExists) {
  // reportMissing is false, yet a record is expected: that switch silences missing resources, not
  // a refused write.
  Opened opened = Open("both.txt", false, true, "");
  EXPECT_TRUE(opened.stream.IsNull());
  EXPECT_TRUE(opened.path.IsEmpty());
  ASSERT_EQ(handler->GetRecords().size(), 1u);
  EXPECT_EQ(handler->GetRecords()[0].msg.m_ident, "editor/editor_res_finder.no_write");
  EXPECT_EQ(handler->GetRecords()[0].msg.GetLocation(), "");
  EXPECT_EQ(handler->GetRecords()[0].msg.GetInfo(1), "both.txt");
  // The content is unchanged, so the refusal came before the file was opened in a way that empties
  // it.
  EXPECT_EQ(qvx_test::ReadFile(dir.Path("a/both.txt")), "from a");
}

}  // namespace
