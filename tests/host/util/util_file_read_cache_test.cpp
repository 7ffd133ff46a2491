// The read cache of one detection: a second read of a file is served from the first while the
// file is the one that was read, and answers exactly what a read of its own would have: the
// same tree, the same reports into the evaluation that asks, the same failures.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "quorvex_util/util_file_faults.h"
#include "quorvex_util/util_file_read_cache.h"
#include "quorvex_util/util_silent_msg_eval.h"
#include "quorvex_util/util_snk_work.h"
#include "util_file_test_support.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

class ReadCacheTest : public qvx_test::FileTest {
 protected:
  // The tree of the file at path, read as detection reads it.
  qvx_CUtilPtr<qvx_CUtilSnkChunk> ReadDoc(const std::string &path, int flags = qvx_UtilFileRead | qvx_UtilFileMustExist) {
    const qvx_CUtilPtr<qvx_CUtilCachedFile> file = OpenCached(path, flags);
    qvx_CUtilPtr<qvx_CUtilSnkChunk> chunk = qvx_CUtilSnkWork::ReadStreamSimple(m_handler.Get(), "", file.Get(), false);
    file->Close();
    return chunk;
  }

  // The one string of the field name, or "<none>".
  static std::string StrOf(const qvx_CUtilPtr<qvx_CUtilSnkChunk> &chunk, const char *name) {
    if (!chunk) return "<no tree>";
    const qvx_CUtilSnkField *field = chunk->FindField(name);
    return field && field->GetStrCnt() == 1 ? field->GetStrAt(0).GetStr() : "<none>";
  }
};

TEST_F(ReadCacheTest, LaterReadsOfOneDetectionAreServedFromTheFirst) {
  const std::string path = m_dir.Path("brick.mat");
  ASSERT_TRUE(qvx_test::WriteFile(path, "name = \"brick\"\nshading = \"opaque\"\n"));
  {
    const qvx_CUtilFileReadCache cache;
    const qvx_CUtilPtr<qvx_CUtilSnkChunk> first = ReadDoc(path);
    const qvx_CUtilPtr<qvx_CUtilSnkChunk> second = ReadDoc(path);
    EXPECT_EQ(StrOf(first, "name"), "brick");
    EXPECT_EQ(second.Get(), first.Get());
    EXPECT_EQ(cache.GetServedFileCnt(), 1);
    EXPECT_EQ(cache.GetServedTreeCnt(), 1);
    // A read for a save takes its own lock, and a smaller limit refuses what does not fit it:
    // both read for themselves.
    EXPECT_TRUE(ReadDoc(path, qvx_UtilFileRead | qvx_UtilFileLock));
    const qvx_CUtilPtr<qvx_CUtilCachedFile> small = OpenCached(path, qvx_UtilFileRead, 8);
    EXPECT_TRUE(small->IsFailed());
    EXPECT_EQ(cache.GetServedFileCnt(), 1);
  }
  EXPECT_TRUE(Has(Reports(), "util/stream/util_file.too_large")) << Reports();
  // Without a cache every read is its own.
  EXPECT_NE(ReadDoc(path).Get(), ReadDoc(path).Get());
}

// A save reads its file under the file's lock first; the detection after it shares that read,
// and the lock stays the save's alone.
TEST_F(ReadCacheTest, AReadThatTakesTheLockServesThePlainReadsAfterIt) {
  const std::string path = m_dir.Path("brick.mat");
  ASSERT_TRUE(qvx_test::WriteFile(path, "name = \"brick\"\n"));
  const qvx_CUtilFileReadCache cache;
  const qvx_CUtilPtr<qvx_CUtilCachedFile> locked = OpenCached(path, qvx_UtilFileRead | qvx_UtilFileLock);
  int size = 0;
  ASSERT_NE(locked->GetMemContent(&size), nullptr);
  ASSERT_NE(locked->GetLock(), nullptr);
  EXPECT_EQ(StrOf(ReadDoc(path), "name"), "brick");
  EXPECT_EQ(cache.GetServedFileCnt(), 1);
  // A second save's read is refused while the first holds the lock, cache or none.
  EXPECT_TRUE(OpenCached(path, qvx_UtilFileRead | qvx_UtilFileLock)->IsFailed());
  EXPECT_TRUE(Has(Reports(), "util/stream/util_file.locked")) << Reports();
}

// Where another program acts between two reads: at the second read's open.
struct Change {
  const char *what;
  std::function<void(const std::string &path)> act;
  const char *secondName;  // what the second read sees; "<no tree>" when it cannot read
  bool secondLink = false;  // the file has a second name (a hard link) when it is first read
};

// Another file of the same size put at path, as a save puts it.
void ReplaceByRename(const std::string &path) {
  qvx_test::WriteFile(path + ".new", "name = \"other\"\n");
  fs::rename(fs::u8path(path + ".new"), fs::u8path(path));
}

TEST_F(ReadCacheTest, AFileChangedBetweenTwoReadsIsReadAnew) {
  const Change changes[] = {
      {"rewritten", [](const std::string &path) { qvx_test::WriteFile(path, "name = \"rewritten\"\n"); },
       "rewritten"},
      // The same size, but another file (a save's rename): the identity tells.
      {"replaced", ReplaceByRename, "other"},
      {"removed", [](const std::string &path) { fs::remove(fs::u8path(path)); }, "<no tree>"},
#ifndef _WIN32
      // The old file keeps a name elsewhere, so only its count of names tells.
      {"replaced, linked", ReplaceByRename, "other", true},
#endif
  };
  for (const Change &change : changes) {
    const std::string path = m_dir.Path(std::string(change.what) + ".mat");
    ASSERT_TRUE(qvx_test::WriteFile(path, "name = \"first\"\n"));
    if (change.secondLink) fs::create_hard_link(fs::u8path(path), fs::u8path(path + ".link"));
    const qvx_CUtilFileReadCache cache;
    EXPECT_EQ(StrOf(ReadDoc(path), "name"), "first");
    struct Hook {
      const Change *change;
      std::string path;
      bool done = false;
    } hook{&change, path};
    qvx_CUtilFileFaults faults;
    faults.hook = [](qvx_EUtilFileFaultPoint point, void *context) {
      Hook &h = *static_cast<Hook *>(context);
      if (point != qvx_UtilFileFaultOpen || h.done) return;
      h.done = true;
      h.change->act(h.path);
    };
    faults.hookContext = &hook;
    {
      const qvx_CUtilFileFaultScope scope(faults);
      EXPECT_EQ(StrOf(ReadDoc(path), "name"), change.secondName) << change.what;
    }
    EXPECT_TRUE(hook.done);
    EXPECT_EQ(cache.GetServedFileCnt(), 0) << change.what;
  }
}

TEST_F(ReadCacheTest, ABrokenDocumentIsAnErrorToEveryEvaluationThatReadsIt) {
  const std::string path = m_dir.Path("broken.mat");
  ASSERT_TRUE(qvx_test::WriteFile(path, "name = \"brick\"\nname = \"twice\"\n"));
  const qvx_CUtilFileReadCache cache;
  for (int kind = 0; kind < 3; ++kind) {
    qvx_CUtilSilencedKeeper keeper;
    const qvx_CUtilPtr<qvx_CUtilMsgHandler> fresh(new qvx_CUtilMsgHandler);
    qvx_CUtilSilentMsgEval eval(fresh.Get());
    EXPECT_TRUE(ReadDoc(path).IsNull()) << kind;
    EXPECT_TRUE(eval.WasError()) << kind;
    ASSERT_TRUE(keeper.HasKept()) << kind;
    EXPECT_EQ(keeper.GetMsg().m_ident, "util/snk/util_snk_text.duplicate_name") << kind;
    EXPECT_EQ(keeper.GetMsg().GetLocation(), (path + ":2:1").c_str()) << kind;
  }
  EXPECT_EQ(cache.GetServedTreeCnt(), 2);
  EXPECT_EQ(Reports(), "") << "silenced, every time";
  // Outside an evaluation the replayed report reaches the handler, as a read of its own would.
  EXPECT_TRUE(ReadDoc(path).IsNull());
  EXPECT_EQ(m_handler->GetCnt(qvx_UtilMsgSevError), 1) << Reports();
}

TEST_F(ReadCacheTest, AServedReadFailsWhereAReadOfItsOwnWould) {
  const std::string path = m_dir.Path("brick.mat");
  ASSERT_TRUE(qvx_test::WriteFile(path, "name = \"brick\"\n"));
  const qvx_CUtilFileReadCache cache;
  ASSERT_TRUE(ReadDoc(path));
  for (const bool open : {true, false}) {
    m_handler->Clear();
    qvx_CUtilFileFaults faults;
    (open ? faults.failOpen : faults.failRead) = true;
    const qvx_CUtilFileFaultScope scope(faults);
    EXPECT_TRUE(ReadDoc(path).IsNull()) << open;
    EXPECT_TRUE(Has(Reports(), QVX_UTIL_FILE_FAULT_REASON)) << Reports();
  }
}

}  // namespace

namespace {

// A document about to be written is detected before anything is at its path: the seeded bytes
// are what a plain read of that path gets, file or none, for as long as the cache lives; a read
// that takes the lock (a save's) still reads the disk, and serves the plain reads after it.
TEST_F(ReadCacheTest, SeededBytesAreWhatAPlainReadOfThePathGets) {
  const std::string absent = m_dir.Path("new.mat"), present = m_dir.Path("old.mat");
  ASSERT_TRUE(qvx_test::WriteFile(present, "name = \"on disk\"\n"));
  const std::string seeded = "name = \"seeded\"\n";
  {
    qvx_CUtilFileReadCache cache;
    cache.Seed(absent.c_str(), seeded.data(), static_cast<int>(seeded.size()));
    cache.Seed(present.c_str(), seeded.data(), static_cast<int>(seeded.size()));
    EXPECT_EQ(StrOf(ReadDoc(absent), "name"), "seeded");
    EXPECT_EQ(StrOf(ReadDoc(present), "name"), "seeded");
    EXPECT_EQ(StrOf(ReadDoc(present, qvx_UtilFileRead | qvx_UtilFileLock), "name"), "on disk");
    EXPECT_EQ(StrOf(ReadDoc(present), "name"), "on disk");
    // An empty document is a document too.
    cache.Seed(absent.c_str(), "", 0);
    int size = -1;
    const qvx_CUtilPtr<qvx_CUtilCachedFile> empty = OpenCached(absent, qvx_UtilFileRead | qvx_UtilFileMustExist);
    EXPECT_FALSE(empty->IsFailed());
    EXPECT_NE(empty->GetMemContent(&size), nullptr);
    EXPECT_EQ(size, 0);
  }
  EXPECT_FALSE(qvx_test::FileExists(absent));
  EXPECT_EQ(StrOf(ReadDoc(present), "name"), "on disk");
  EXPECT_FALSE(ReadDoc(absent));
  EXPECT_TRUE(Has(Reports(), "util/stream/util_file.cannot_open")) << Reports();
}

}  // namespace
