// Streams beneath the project root: what a path, and every link on its way, may reach from the
// root's folder (links inside followed, a way out refused, absolute links, ".." inside and above,
// loops, missing steps), reads and saves that stay in the folder they reached when a folder on
// the way is swapped for a link meanwhile, and scratch files. Each runs on both of Linux's ways,
// openat2 and the walk; on Windows, on the final-path check.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "quorvex_util/util_file_beneath.h"
#include "quorvex_util/util_file_faults.h"
#include "quorvex_util/util_file_root.h"
#include "quorvex_util/util_file_tmp.h"
#include "util_file_test_support.h"

#if !defined(_WIN32)
#  include <sys/stat.h>
#  include <sys/xattr.h>
#  include <unistd.h>
#endif

namespace {

using qvx_test::ContentOf;
using qvx_test::FileTest;
using qvx_test::HookAt;
namespace fs = std::filesystem;

// Which way the test runs on; the walk is forced, openat2 only where the kernel takes it.
enum class Way { Openat2, Walk, FinalPath };

std::string WayName(const ::testing::TestParamInfo<Way> &info) {
  return info.param == Way::Openat2 ? "Openat2" : info.param == Way::Walk ? "Walk" : "FinalPath";
}

// The project root is m_dir/root, with "outside" beside it; the scope lives for the test.
class BeneathTest : public FileTest, public ::testing::WithParamInterface<Way> {
 protected:
  void SetUp() override {
    qvx_UtilFileForceBeneathWalk(GetParam() == Way::Walk);
    const qvx_EUtilFileBeneathWay way = qvx_UtilFileBeneathWay();
    if (GetParam() == Way::Openat2 && way != qvx_EUtilFileBeneathWay::Openat2)
      GTEST_SKIP() << "the kernel, or a filter, refuses openat2 here; the walk stands in for it";
    ASSERT_EQ(static_cast<int>(way), static_cast<int>(GetParam()));
    ASSERT_TRUE(fs::create_directories(fs::u8path(m_dir.Path("root/a/b"))));
    ASSERT_TRUE(fs::create_directory(fs::u8path(m_dir.Path("outside"))));
    ASSERT_TRUE(qvx_test::WriteFile(Root("a/f.txt"), "inside"));
    ASSERT_TRUE(qvx_test::WriteFile(Outside("f.txt"), "outside"));
    ASSERT_TRUE(qvx_CUtilFileRoot::Set(this, m_dir.Path("root").c_str()));
    m_scope.reset(new qvx_CUtilFileBeneathScope);
  }
  void TearDown() override {
    m_scope.reset();
    qvx_CUtilFileRoot::Clear(this);
    qvx_UtilFileForceBeneathWalk(false);
  }

  std::string Root(const std::string &rel) const { return m_dir.Path("root/" + rel); }
  std::string Outside(const std::string &rel) const { return m_dir.Path("outside/" + rel); }
  // The idents reported so far, and none kept.
  std::string TakeIdents() {
    std::string idents;
    for (const qvx_CEditorMsgHandler::Record &record : m_handler->GetRecords())
      idents += std::string(idents.empty() ? "" : " ") + record.msg.m_ident.GetStr();
    m_handler->Clear();
    return idents;
  }
  // What a read of rel answers: its bytes, or the idents of its reports.
  std::string Read(const std::string &rel) {
    const qvx_CUtilPtr<qvx_CUtilCachedFile> file = OpenCached(rel);
    const std::string idents = TakeIdents();
    return idents.empty() ? ContentOf(file.Get()) : idents;
  }

  std::unique_ptr<qvx_CUtilFileBeneathScope> m_scope;
};

const char *const kLeadsOut = "util/stream/util_file.leads_out";
const char *const kCannotOpen = "util/stream/util_file.cannot_open";

const char *LookName(qvx_EUtilFileLook kind) {
  switch (kind) {
    case qvx_EUtilFileLook::Missing: return "missing";
    case qvx_EUtilFileLook::Regular: return "regular";
    case qvx_EUtilFileLook::Folder: return "folder";
    case qvx_EUtilFileLook::Other: return "other";
    case qvx_EUtilFileLook::LeadsOut: return "leads out";
    case qvx_EUtilFileLook::Unreachable: return "unreachable";
  }
  return "?";
}

TEST_P(BeneathTest, APathStaysBeneathTheRootAndAbsolutePathsAreAsBefore) {
  ASSERT_TRUE(qvx_test::WriteFile(m_dir.Path("root/top.txt"), "top"));
  EXPECT_EQ(Read("a/f.txt"), "inside");
  EXPECT_EQ(Read("a/b/../f.txt"), "inside") << "a \"..\" within the root";
  EXPECT_EQ(Read("a/b/../../top.txt"), "top");
  EXPECT_EQ(Read("../outside/f.txt"), kLeadsOut) << "a \"..\" above the root";
  EXPECT_EQ(Read("a/../../outside/f.txt"), kLeadsOut);
  EXPECT_EQ(Read(Outside("f.txt")), "outside") << "an absolute path is the caller's";
  EXPECT_EQ(Read("a/none.txt"), kCannotOpen);
  EXPECT_EQ(Read("a/f.txt/"), kCannotOpen) << "a file is no folder";
  EXPECT_STREQ(LookName(qvx_UtilFileLookBeneath("a").kind), "folder");
  EXPECT_STREQ(LookName(qvx_UtilFileLookBeneath("").kind), "folder") << "the root itself";
  EXPECT_STREQ(LookName(qvx_UtilFileLookBeneath("..").kind), "leads out");
  EXPECT_STREQ(LookName(qvx_UtilFileLookBeneath("a/f.txt/x").kind), "missing") << "a step through a file";
  EXPECT_TRUE(qvx_UtilFileIdentAt("a/f.txt").known);
  EXPECT_FALSE(qvx_UtilFileIdentAt("../outside/f.txt").known);

  // A save, new or over a file, within the root; none above it, and nothing is made there.
  EXPECT_TRUE(Save("a/b/new.txt", "new")) << Reports();
  EXPECT_TRUE(Save("a/b/../f.txt", "saved")) << Reports();
  EXPECT_EQ(qvx_test::ReadFile(Root("a/b/new.txt")), "new");
  EXPECT_EQ(qvx_test::ReadFile(Root("a/f.txt")), "saved");
  EXPECT_FALSE(Save("../outside/f.txt", "escaped"));
  EXPECT_FALSE(Save("../outside/new.txt", "escaped"));
  EXPECT_EQ(TakeIdents(), std::string(kLeadsOut) + " " + kLeadsOut);
  EXPECT_EQ(qvx_test::ListNames(m_dir.Path("outside")), "f.txt");
  EXPECT_EQ(qvx_test::ReadFile(Outside("f.txt")), "outside");
  EXPECT_EQ(qvx_test::ListNames(Root("a")), "b f.txt");
  EXPECT_EQ(qvx_test::ListNames(Root("a/b")), "new.txt");
}

#if !defined(_WIN32)
TEST_P(BeneathTest, LinksAreFollowedOnlyWhileTheyStayBeneathTheRoot) {
  const std::string absRoot = m_dir.Path("root");
  struct Link {
    const char *at;
    std::string to;
  };
  const std::vector<Link> links = {
      {"a/b/up", "../f.txt"},
      {"a/dir", "b"},
      {"a/b/round", "../../a/f.txt"},
      {"a/b/esc", "../../../outside/f.txt"},
      {"a/b/outdir", "../../../outside"},
      {"a/above", "../../root/a/f.txt"},
      {"a/abs", absRoot + "/a/f.txt"},
      {"a/absout", m_dir.Path("outside/f.txt")},
      {"loop1", "loop2"},
      {"loop2", "loop1"},
      {"a/dangling", "nothing.txt"},
      {"a/magic", "/proc/self/fd/0"},
  };
  for (const Link &link : links) fs::create_symlink(fs::u8path(link.to), fs::u8path(Root(link.at)));
  struct Case {
    const char *path;
    std::string read;  // the bytes, or the idents reported
    qvx_EUtilFileLook look;
  };
  const std::string loop = kCannotOpen;
  const Case cases[] = {
      {"a/b/up", "inside", qvx_EUtilFileLook::Regular},
      {"a/dir/up", "inside", qvx_EUtilFileLook::Regular},
      {"a/dir/../f.txt", "inside", qvx_EUtilFileLook::Regular},  // ".." after a link: out of where it led
      {"a/dir/", "util/stream/util_file.not_regular", qvx_EUtilFileLook::Folder},
      {"a/b/up/", kCannotOpen, qvx_EUtilFileLook::Missing},  // a link to a file is no folder
      {"a/b/round", "inside", qvx_EUtilFileLook::Regular},
      {"a/b/esc", kLeadsOut, qvx_EUtilFileLook::LeadsOut},
      {"a/b/outdir/f.txt", kLeadsOut, qvx_EUtilFileLook::LeadsOut},
      {"a/above", kLeadsOut, qvx_EUtilFileLook::LeadsOut},  // out and back in
      {"a/abs", kLeadsOut, qvx_EUtilFileLook::LeadsOut},    // absolute, even into the root
      {"a/absout", kLeadsOut, qvx_EUtilFileLook::LeadsOut},
      {"a/magic", kLeadsOut, qvx_EUtilFileLook::LeadsOut},
      {"loop1", loop, qvx_EUtilFileLook::Unreachable},
      {"a/dangling", kCannotOpen, qvx_EUtilFileLook::Missing},
      {"a/missing/f.txt", kCannotOpen, qvx_EUtilFileLook::Missing},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Read(c.path), c.read);
    const qvx_CUtilFileLook look = qvx_UtilFileLookBeneath(c.path);
    EXPECT_STREQ(LookName(look.kind), LookName(c.look));
    EXPECT_EQ(look.reason.IsEmpty(), c.look != qvx_EUtilFileLook::Unreachable) << look.reason.GetStr();
    EXPECT_EQ(qvx_UtilFileIdentAt(c.path).known,
              c.look == qvx_EUtilFileLook::Regular || c.look == qvx_EUtilFileLook::Folder);
  }

  // Saves through the same links: one that stays inside replaces the file where it lives; every
  // other is refused, and nothing appears outside.
  EXPECT_TRUE(Save("a/b/up", "through a link")) << Reports();
  EXPECT_TRUE(fs::is_symlink(fs::u8path(Root("a/b/up"))));
  EXPECT_EQ(qvx_test::ReadFile(Root("a/f.txt")), "through a link");
  EXPECT_TRUE(Save("a/dangling", "made where it points")) << Reports();
  EXPECT_EQ(qvx_test::ReadFile(Root("a/nothing.txt")), "made where it points");
  for (const char *path : {"a/b/esc", "a/b/outdir/f.txt", "a/b/outdir/new.txt", "a/abs", "a/absout", "a/above"}) {
    EXPECT_FALSE(Save(path, "escaped")) << path;
    EXPECT_EQ(TakeIdents(), kLeadsOut) << path;
  }
  EXPECT_FALSE(Save("loop1", "x"));
  EXPECT_EQ(TakeIdents(), "util/stream/util_file.cannot_create");
  EXPECT_EQ(qvx_test::ListNames(m_dir.Path("outside")), "f.txt");
  EXPECT_EQ(qvx_test::ReadFile(Outside("f.txt")), "outside");
}

TEST_P(BeneathTest, FortyLinksOnTheWayAreFollowedAndOneMoreIsALoop) {
  // chain0 -> chain1 -> ... -> chainN -> a/f.txt: N + 1 links.
  const auto chain = [this](int links, const std::string &name) {
    for (int i = 0; i < links; ++i) {
      const std::string to = i + 1 < links ? name + std::to_string(i + 1) : "a/f.txt";
      fs::create_symlink(fs::u8path(to), fs::u8path(Root(name + std::to_string(i))));
    }
  };
  chain(40, "ok");
  chain(41, "long");
  EXPECT_EQ(Read("ok0"), "inside");
  EXPECT_EQ(Read("long0"), kCannotOpen);
  EXPECT_STREQ(LookName(qvx_UtilFileLookBeneath("long0").kind), "unreachable");
  EXPECT_TRUE(Save("ok0", "saved")) << Reports();
  EXPECT_EQ(qvx_test::ReadFile(Root("a/f.txt")), "saved");
}

TEST_P(BeneathTest, AFolderSwappedForALinkOutMidwayTakesNothingOutside) {
  ASSERT_TRUE(fs::create_directory(fs::u8path(Root("a/x"))));
  // The folder goes aside and a link to the outside takes its name, as a hostile program would.
  const auto swap = [this] {
    fs::rename(fs::u8path(Root("a/x")), fs::u8path(Root("a/x.real")));
    fs::create_directory_symlink(fs::u8path(m_dir.Path("outside")), fs::u8path(Root("a/x")));
  };
  const auto unswap = [this] {
    fs::remove(fs::u8path(Root("a/x")));
    fs::rename(fs::u8path(Root("a/x.real")), fs::u8path(Root("a/x")));
  };
  // A save made in the folder it reached: the temporary file there, and the rename within it,
  // whether the swap comes before the temporary file is made or before the move.
  for (const qvx_EUtilFileFaultPoint point : {qvx_UtilFileFaultOpen, qvx_UtilFileFaultRename}) {
    for (const bool existed : {false, true}) {
      SCOPED_TRACE(std::string(point == qvx_UtilFileFaultOpen ? "open" : "rename") + (existed ? ", over a file" : ""));
      if (existed) {
        ASSERT_TRUE(qvx_test::WriteFile(Root("a/x/f.txt"), "old"));
      }
      {
        const HookAt hook(point, swap);
        EXPECT_TRUE(Save("a/x/f.txt", "new")) << Reports();
        EXPECT_TRUE(hook.Done());
      }
      EXPECT_EQ(qvx_test::ReadFile(Root("a/x.real/f.txt")), "new");
      EXPECT_EQ(qvx_test::ListNames(Root("a/x.real")), "f.txt");
      EXPECT_EQ(qvx_test::ListNames(m_dir.Path("outside")), "f.txt");
      EXPECT_EQ(qvx_test::ReadFile(Outside("f.txt")), "outside");
      unswap();
      fs::remove(fs::u8path(Root("a/x/f.txt")));
    }
  }
  // A read after the swap is refused, not served from outside.
  ASSERT_TRUE(qvx_test::WriteFile(Root("a/x/f.txt"), "in x"));
  EXPECT_EQ(Read("a/x/f.txt"), "in x");
  {
    const HookAt hook(qvx_UtilFileFaultOpen, swap);
    EXPECT_EQ(Read("a/x/f.txt"), kLeadsOut);
  }
  unswap();
  // A scratch file is removed where the save made it, though the folder is swapped when it goes:
  // in the folder that its path reached when it was named, or, named while that was a link
  // out, in the one that the save reached later.
  for (const bool swappedFirst : {false, true}) {
    SCOPED_TRACE(swappedFirst ? "named while swapped" : "named in the folder");
    if (swappedFirst) swap();
    {
      const qvx_CUtilScratchFile scratch("a/x/doc.txt");
      if (swappedFirst) unswap();
      EXPECT_TRUE(Save(scratch.GetPath().GetStr(), "template")) << Reports();
      swap();
    }
    EXPECT_EQ(qvx_test::ListNames(Root("a/x.real")), "f.txt");
    EXPECT_EQ(qvx_test::ListNames(m_dir.Path("outside")), "f.txt");
    unswap();
  }
  EXPECT_EQ(Reports(), "");
}

// A folder moved while a save writes (the user renames it): the save stays in the folder it
// reached, so a failed one removes its temporary file there, and the move after it is synced.
TEST_P(BeneathTest, AFolderMovedMidSaveKeepsNoTemporaryFileAndItsMoveIsSynced) {
  ASSERT_TRUE(qvx_test::WriteFile(Root("a/doc.snk"), "old"));
  for (const bool fails : {true, false}) {
    SCOPED_TRACE(fails ? "the sync fails" : "no fault");
    std::string atSync;
    {
      const HookAt hook(qvx_UtilFileFaultWrite, [&] {
        fs::rename(fs::u8path(Root("a")), fs::u8path(Root("moved")));
        qvx_CUtilFileFaults faults;
        faults.failSync = fails;
        faults.hookContext = &atSync;
        faults.hook = [](qvx_EUtilFileFaultPoint point, void *context) {
          if (point == qvx_UtilFileFaultSyncFolder) *static_cast<std::string *>(context) = "synced";
        };
        qvx_UtilFileSetFaults(faults);
      });
      EXPECT_EQ(Save("a/doc.snk", "new"), !fails) << Reports();
      EXPECT_TRUE(hook.Done());
    }
    EXPECT_EQ(TakeIdents(), fails ? "util/stream/util_file.cannot_sync" : "");
    EXPECT_EQ(atSync, fails ? "" : "synced");
    EXPECT_EQ(qvx_test::ListNames(Root("moved")), "b doc.snk f.txt");
    EXPECT_EQ(qvx_test::ReadFile(Root("moved/doc.snk")), fails ? "old" : "new");
    fs::rename(fs::u8path(Root("moved")), fs::u8path(Root("a")));
  }
}

TEST_P(BeneathTest, AFileSwappedForALinkIsNotFollowedOut) {
  ASSERT_TRUE(qvx_test::WriteFile(Root("a/s.txt"), "in s"));
  const auto swap = [this] {
    fs::remove(fs::u8path(Root("a/s.txt")));
    fs::create_symlink(fs::u8path("../../outside/f.txt"), fs::u8path(Root("a/s.txt")));
  };
  {
    const HookAt hook(qvx_UtilFileFaultOpen, swap);
    EXPECT_EQ(Read("a/s.txt"), kLeadsOut);
  }
  // Swapped once the save has looked: the file it checks is no longer the one it found.
  fs::remove(fs::u8path(Root("a/s.txt")));
  ASSERT_TRUE(qvx_test::WriteFile(Root("a/s.txt"), "in s"));
  {
    const HookAt hook(qvx_UtilFileFaultRename, swap);
    EXPECT_FALSE(Save("a/s.txt", "new"));
  }
  EXPECT_EQ(TakeIdents(), "util/stream/util_file.changed");
  EXPECT_EQ(qvx_test::ReadFile(Outside("f.txt")), "outside");
  EXPECT_EQ(qvx_test::ListNames(m_dir.Path("outside")), "f.txt");
  EXPECT_EQ(qvx_test::ListNames(Root("a")), "b f.txt s.txt");
}

TEST_P(BeneathTest, TheSavesGuaranteesHoldBeneathTheRoot) {
  const std::string path = Root("a/doc.snk");
  ASSERT_TRUE(qvx_test::WriteFile(path, "old"));
  fs::permissions(fs::u8path(path), fs::perms(0640));
  // The identity and the lock that a read handed on, and a change on disk since: refused.
  {
    const qvx_CUtilPtr<qvx_CUtilCachedFile> read =
        OpenCached("a/doc.snk", qvx_UtilFileRead | qvx_UtilFileMustExist | qvx_UtilFileLock);
    ASSERT_TRUE(read->GetLock()) << Reports();
    qvx_CUtilSaveRules rules;
    rules.expected = read->GetIdent();
    rules.lock = read->GetLock();
    ASSERT_TRUE(qvx_test::WriteFile(path, "theirs"));
    qvx_CUtilPtr<qvx_CUtilDestFile> dest(new qvx_CUtilDestFile(m_handler.Get(), "", "", "a/doc.snk", rules));
    dest->Write("mine", 4);
    EXPECT_FALSE(dest->Close());
  }
  EXPECT_EQ(TakeIdents(), "util/stream/util_file.changed");
  EXPECT_EQ(qvx_test::ReadFile(path), "theirs");
  // A replacement keeps the mode, the owner and group (which root can give) and the extended
  // attributes (where the file system takes them); a read-only file is refused.
  const bool asRoot = geteuid() == 0;
  if (asRoot) {
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  }
  const bool hasXattrs = setxattr(path.c_str(), "user.qvx_test", "kept", 4, 0) == 0;
  EXPECT_TRUE(Save("a/doc.snk", "new")) << Reports();
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(info.st_uid, asRoot ? 65534u : geteuid());
  char value[16] = {};
  EXPECT_EQ(getxattr(path.c_str(), "user.qvx_test", value, sizeof value), hasXattrs ? 4 : -1);
  EXPECT_STREQ(value, hasXattrs ? "kept" : "");
  fs::permissions(fs::u8path(path), fs::perms(0444));
  EXPECT_FALSE(Save("a/doc.snk", "newer"));
  EXPECT_EQ(TakeIdents(), "util/stream/util_file.read_only");
  fs::permissions(fs::u8path(path), fs::perms(0644));

  // The temporary file in flight is listed by the path where it lies, for the signal handlers.
  std::string listed;
  {
    const HookAt hook(qvx_UtilFileFaultWrite, [&listed] {
      char buf[qvx_UtilFileTmpPathCap];
      for (int slot = 0; slot < qvx_UtilFileTmpSlotCnt; ++slot) {
        if (qvx_UtilFileTmpInFlight(slot, buf, sizeof buf)) listed = buf;
      }
    });
    EXPECT_TRUE(Save("a/doc.snk", "listed")) << Reports();
  }
  const std::string folder = fs::canonical(fs::u8path(Root("a"))).u8string() + "/";
  ASSERT_EQ(listed.substr(0, folder.size() + 13), folder + ".doc.snk.qvx-");
  // A dead process of this machine left one beside it: the next save removes it.
  const std::size_t pidAt = listed.rfind('-', listed.rfind('-') - 1) + 1;
  const std::string stale = listed.substr(folder.size(), pidAt - folder.size()) + "2147483600-7.tmp";
  ASSERT_TRUE(qvx_test::WriteFile(Root("a/" + stale), "left"));
  EXPECT_TRUE(Save("a/doc.snk", "newest")) << Reports();
  EXPECT_EQ(qvx_test::ReadFile(path), "newest");
  EXPECT_EQ(qvx_test::ListNames(Root("a")), "b doc.snk f.txt");
}
#endif

INSTANTIATE_TEST_SUITE_P(Ways, BeneathTest,
#if defined(_WIN32)
                         ::testing::Values(Way::FinalPath),
#else
                         ::testing::Values(Way::Openat2, Way::Walk),
#endif
                         WayName);

}  // namespace
