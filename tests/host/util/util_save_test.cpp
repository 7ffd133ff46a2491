// The save's rules: what it refuses (a size past the read limit, a file changed or locked since
// the read, a read-only file, one with several names, a folder), what lifts each refusal, two
// saves of one file interleaved at the fault points, what the new file keeps of the old one,
// and the temporary files (listed while in flight; stale ones of this machine's dead processes
// removed, nobody else's).

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "quorvex_util/util_file_faults.h"
#include "quorvex_util/util_file_tmp.h"
#include "util_file_test_support.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <sys/xattr.h>
#  include <unistd.h>
#endif

namespace {

using qvx_test::FileTest;
using qvx_test::HookAt;
namespace fs = std::filesystem;

const char *const kOld = "desc = \"old\"\n";

class SaveTest : public FileTest {
 public:
  qvx_CUtilPtr<qvx_CUtilCachedFile> ReadForSave(const std::string &path) {
    return OpenCached(path, qvx_UtilFileRead | qvx_UtilFileMustExist | qvx_UtilFileLock);
  }
  // A save of bytes with rules; answers Close.
  bool SaveWith(const std::string &path, const qvx_CUtilSaveRules &rules, const std::string &bytes) {
    qvx_CUtilPtr<qvx_CUtilDestFile> dest(new qvx_CUtilDestFile(m_handler.Get(), "", "", path.c_str(), rules));
    dest->Write(bytes.data(), static_cast<int>(bytes.size()));
    return dest->Close();
  }
  // The save that the read read was for: its identity expected, its lock handed on.
  bool SaveAfter(const qvx_CUtilCachedFile *read, const std::string &path, const std::string &bytes) {
    qvx_CUtilSaveRules rules;
    rules.expected = read->GetIdent();
    rules.lock = read->GetLock();
    return SaveWith(path, rules, bytes);
  }
  std::string Idents() const {
    std::string idents;
    for (const qvx_CEditorMsgHandler::Record &record : m_handler->GetRecords())
      idents += std::string(idents.empty() ? "" : " ") + record.msg.m_ident.GetStr();
    return idents;
  }
};

// The folder's names, but the save's temporary file.
std::string NamesButTmp(const qvx_test::TempDir &dir) {
  std::vector<std::string> kept;
  for (const auto &entry : fs::directory_iterator(fs::u8path(dir.Path()))) {
    const std::string name = entry.path().filename().u8string();
    if (name.find(".qvx-") == std::string::npos) kept.push_back(name);
  }
  std::sort(kept.begin(), kept.end());
  std::string names;
  for (const std::string &name : kept) names += (names.empty() ? "" : " ") + name;
  return names;
}

void MakeReadOnly(const std::string &path) {
#if defined(_WIN32)
  SetFileAttributesW(fs::u8path(path).c_str(), FILE_ATTRIBUTE_READONLY);
#else
  fs::permissions(fs::u8path(path), fs::perms(0444));
#endif
}

void MakeWritable(const std::string &path) {
#if defined(_WIN32)
  SetFileAttributesW(fs::u8path(path).c_str(), FILE_ATTRIBUTE_NORMAL);
#else
  fs::permissions(fs::u8path(path), fs::perms(0644));
#endif
}

TEST_F(SaveTest, EveryRefusalKeepsTheOldFileByteForByteAndNamesWhatLiftsIt) {
  struct Case {
    const char *name;
    // Makes the situation in the folder; then the save of "new" runs with the overrides.
    std::function<void(const qvx_test::TempDir &dir, const std::string &path)> setUp;
    qvx_CUtilSaveOverrides overrides;
    // One byte more than the read limit, rather than a few.
    bool tooLarge;
    // What another program does while the save writes, between its read and its replace.
    std::function<void(const std::string &path)> meanwhile;
    const char *idents;
    const char *says;
  };
  qvx_CUtilSaveOverrides none;
  none.writeReadOnlyHint = "Give --write-read-only.";
  none.breakLinksHint = "Give --break-links.";
  qvx_CUtilSaveOverrides readOnlyLifted = none;
  readOnlyLifted.writeReadOnly = true;
  qvx_CUtilSaveOverrides allButReadOnly = none;
  allButReadOnly.breakLinks = true;
  allButReadOnly.dropMetadata = true;
  const auto nothing = [](const qvx_test::TempDir &, const std::string &) {};
  const auto readOnly = [](const qvx_test::TempDir &, const std::string &path) { MakeReadOnly(path); };
  const auto linked = [](const qvx_test::TempDir &dir, const std::string &path) {
    fs::create_hard_link(fs::u8path(path), fs::u8path(dir.Path("other")));
  };
  const auto readOnlyLinked = [linked](const qvx_test::TempDir &dir, const std::string &path) {
    linked(dir, path);
    MakeReadOnly(path);
  };
  const std::vector<Case> cases = {
      {"past the read limit", nothing, none, true, nullptr, "util/stream/util_file.too_large",
       "would be 67108865 bytes, larger than the limit of 67108864 bytes"},
      {"changed in size by another program", nothing, none, false,
       [](const std::string &path) { qvx_test::WriteFile(path, "theirs = 1\n"); }, "util/stream/util_file.changed",
       "was changed by another program since it was read"},
#if !defined(_WIN32)
      // Windows lets no program replace a file that the save holds open, and removes one only
      // when the save has let go of it (which then puts its content there, losing nobody's).
      {"replaced by another program, same bytes", nothing, none, false,
       [](const std::string &path) {
         qvx_test::WriteFile(path + ".theirs", kOld);
         fs::rename(fs::u8path(path + ".theirs"), fs::u8path(path));
       },
       "util/stream/util_file.changed", "was changed by another program since it was read"},
      {"removed by another program", nothing, none, false,
       [](const std::string &path) { fs::remove(fs::u8path(path)); }, "util/stream/util_file.changed",
       "was removed by another program"},
      // Two saves within one second: only the nanoseconds of the time tell them apart.
      {"changed by another program in place, same size, same second", nothing, none, false,
       [](const std::string &path) {
         struct stat before;
         ASSERT_EQ(stat(path.c_str(), &before), 0);
         qvx_test::WriteFile(path, "desc = \"new\"\n");
         struct timespec times[2] = {before.st_atim, before.st_mtim};
         times[1].tv_nsec = (before.st_mtim.tv_nsec + 1) % 1000000000;
         ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         struct stat after;
         ASSERT_EQ(stat(path.c_str(), &after), 0);
         ASSERT_EQ(after.st_size, before.st_size);
         ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
         ASSERT_EQ(after.st_mtim.tv_nsec, times[1].tv_nsec) << "the file system keeps no nanoseconds";
       },
       "util/stream/util_file.changed", "was changed by another program since it was read"},
#endif
      {"read-only", readOnly, none, false, nullptr, "util/stream/util_file.read_only",
       "is read-only (its mode gives no write permission); nothing was written. Give --write-read-only."},
      {"read-only, every other refusal lifted", readOnly, allButReadOnly, false, nullptr,
       "util/stream/util_file.read_only", "is read-only"},
      {"hard links", linked, none, false, nullptr, "util/stream/util_file.hard_links",
       "has 2 names (hard links); replacing it would leave the others with the old content, so nothing was "
       "written. Give --break-links."},
      {"hard links, read-only lifted", readOnlyLinked, readOnlyLifted, false, nullptr,
       "util/stream/util_file.hard_links", "has 2 names"},
      {"read-only and hard links: both told at once", readOnlyLinked, none, false, nullptr,
       "util/stream/util_file.read_only util/stream/util_file.hard_links", "Give --break-links."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    m_handler->Clear();
    qvx_test::TempDir dir;
    const std::string path = dir.Path("doc.snk");
    ASSERT_TRUE(qvx_test::WriteFile(path, kOld));
    c.setUp(dir, path);
    // What must be there afterwards: the old file, or what the other program left.
    std::string bytes = kOld;
    std::string names = dir.ListNames();
    {
      const HookAt hook(qvx_UtilFileFaultRename, [&] {
        if (!c.meanwhile) return;
        c.meanwhile(path);
        bytes = qvx_test::ReadFile(path);
        names = NamesButTmp(dir);
      });
      qvx_CUtilSaveRules rules;
      rules.overrides = c.overrides;
      EXPECT_FALSE(SaveWith(path, rules, c.tooLarge ? std::string(qvx_UtilFileMaxSize + 1, 'x') : "new"));
    }
    EXPECT_EQ(Idents(), c.idents) << Reports();
    EXPECT_NE(Reports().find(c.says), std::string::npos) << Reports();
    EXPECT_EQ(qvx_test::ReadFile(path), bytes);
    EXPECT_EQ(dir.ListNames(), names);
    if (fs::exists(fs::u8path(path))) MakeWritable(path);
  }
}

TEST_F(SaveTest, OfTwoSavesOfOneFileInterleavedAtTheFaultPointsAtMostOneGoesThrough) {
  // Each way of interleaving A's save and B's answers whether each went through; the file then
  // holds the bytes of the one that did, and the other was told why.
  struct Case {
    const char *name;
    std::function<void(SaveTest &, const std::string &path, bool &a, bool &b)> run;
    const char *file;
    const char *idents;
  };
  const Case cases[] = {
      {"both read under the lock: the second read is refused",
       [](SaveTest &t, const std::string &path, bool &a, bool &b) {
         const qvx_CUtilPtr<qvx_CUtilCachedFile> readA = t.ReadForSave(path);
         const qvx_CUtilPtr<qvx_CUtilCachedFile> readB = t.ReadForSave(path);
         b = !readB->IsFailed() && t.SaveAfter(readB.Get(), path, "b");
         a = t.SaveAfter(readA.Get(), path, "a");
       },
       "a", "util/stream/util_file.locked"},
      {"B reads and saves between A's read and A's replace",
       [](SaveTest &t, const std::string &path, bool &a, bool &b) {
         const qvx_CUtilPtr<qvx_CUtilCachedFile> readA = t.ReadForSave(path);
         const HookAt hook(qvx_UtilFileFaultRename, [&] {
           const qvx_CUtilPtr<qvx_CUtilCachedFile> readB = t.ReadForSave(path);
           b = !readB->IsFailed() && t.SaveAfter(readB.Get(), path, "b");
         });
         a = t.SaveAfter(readA.Get(), path, "a");
         EXPECT_TRUE(hook.Done());
       },
       "a", "util/stream/util_file.locked"},
      {"B saves without reading between A's read and A's replace",
       [](SaveTest &t, const std::string &path, bool &a, bool &b) {
         const qvx_CUtilPtr<qvx_CUtilCachedFile> readA = t.ReadForSave(path);
         const HookAt hook(qvx_UtilFileFaultRename, [&] { b = t.SaveWith(path, qvx_CUtilSaveRules(), "b"); });
         a = t.SaveAfter(readA.Get(), path, "a");
       },
       "a", "util/stream/util_file.locked"},
      {"A holds the lock from its read while B's save opens",
       [](SaveTest &t, const std::string &path, bool &a, bool &b) {
         const qvx_CUtilPtr<qvx_CUtilCachedFile> readA = t.ReadForSave(path);
         b = t.SaveWith(path, qvx_CUtilSaveRules(), "b");
         a = t.SaveAfter(readA.Get(), path, "a");
       },
       "a", "util/stream/util_file.locked"},
      {"A read earlier without the lock (a server's client), B saved since: A's identity is old",
       [](SaveTest &t, const std::string &path, bool &a, bool &b) {
         const qvx_CUtilPtr<qvx_CUtilCachedFile> readA = t.OpenCached(path);
         const qvx_CUtilFileIdent seen = readA->GetIdent();
         b = t.SaveWith(path, qvx_CUtilSaveRules(), "b");
         qvx_CUtilSaveRules rules;
         rules.expected = seen;
         a = t.SaveWith(path, rules, "a");
       },
       "b", "util/stream/util_file.changed"},
      {"A's save runs while B's save is between its open and its replace",
       [](SaveTest &t, const std::string &path, bool &a, bool &b) {
         const HookAt hook(qvx_UtilFileFaultRename, [&] { a = t.SaveWith(path, qvx_CUtilSaveRules(), "a"); });
         b = t.SaveWith(path, qvx_CUtilSaveRules(), "b");
       },
       "b", "util/stream/util_file.locked"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    m_handler->Clear();
    qvx_test::TempDir dir;
    const std::string path = dir.Path("doc.snk");
    ASSERT_TRUE(qvx_test::WriteFile(path, kOld));
    bool a = false, b = false;
    c.run(*this, path, a, b);
    EXPECT_EQ(a + b, 1);
    EXPECT_EQ(qvx_test::ReadFile(path), c.file);
    EXPECT_EQ(Idents(), c.idents) << Reports();
    EXPECT_EQ(dir.ListNames(), "doc.snk");
  }
}

#if !defined(_WIN32)
TEST_F(SaveTest, TheNewFileKeepsTheOldOnesModeOwnerGroupAndExtendedAttributes) {
  const std::string path = m_dir.Path("doc.snk");
  ASSERT_TRUE(qvx_test::WriteFile(path, kOld));
  ASSERT_EQ(chmod(path.c_str(), 02640), 0);
  const bool asRoot = geteuid() == 0;
  // nobody and nogroup on Debian; any owner but root shows that it is kept.
  if (asRoot) {
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  }
  const bool hasXattrs = setxattr(path.c_str(), "user.qvx_test", "kept", 4, 0) == 0;

  ASSERT_TRUE(Save(path, "new")) << Reports();
  EXPECT_EQ(qvx_test::ReadFile(path), "new");
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The set-group bit too, which a change of group clears.
  EXPECT_EQ(info.st_mode & 07777, 02640u);
  if (asRoot) {
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
  }
  if (hasXattrs) {
    char value[16] = {};
    EXPECT_EQ(getxattr(path.c_str(), "user.qvx_test", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
  }
  EXPECT_EQ(Reports(), "");
  if (!asRoot) GTEST_SKIP() << "owner and group: only root can give a file another owner; mode checked";
  if (!hasXattrs) GTEST_SKIP() << "this file system takes no user extended attributes; mode, owner, group checked";
}

std::string Octal(mode_t mode) {
  char text[16];
  std::snprintf(text, sizeof text, "0%o", static_cast<unsigned>(mode));
  return text;
}

// The umask is for new files: a replacement has exactly the old file's bits, also those that the
// umask would clear.
TEST_F(SaveTest, TheNewFileKeepsTheOldOnesModeWhateverTheUmask) {
  const struct {
    mode_t mode;  // of the old file; 0 for none
    mode_t umask;
    mode_t after;
  } cases[] = {
      {0664, 022, 0664}, {0666, 022, 0666}, {0600, 022, 0600}, {0640, 022, 0640},
      {0755, 022, 0755}, {0644, 077, 0644}, {0662, 027, 0662},
      // A file that was not there takes the umask.
      {0, 027, 0640},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE("mode " + Octal(c.mode) + ", umask " + Octal(c.umask));
    const std::string path = m_dir.Path("doc.snk");
    fs::remove(fs::u8path(path));
    if (c.mode) {
      ASSERT_TRUE(qvx_test::WriteFile(path, kOld));
      ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    }
    const mode_t was = umask(c.umask);
    const bool saved = Save(path, "new");
    umask(was);
    ASSERT_TRUE(saved) << Reports();
    EXPECT_EQ(qvx_test::ReadFile(path), "new");
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(Octal(info.st_mode & 07777), Octal(c.after));
  }
  EXPECT_EQ(Reports(), "");
}
#endif

// After the move the folder is synced, so that the new name survives a crash of the machine:
// the sync comes once the target holds the new content and no temporary file is left, and a
// failure there is told as what it is (the content is in place; a crash may undo it).
TEST_F(SaveTest, TheFolderIsSyncedAfterTheMoveAndAFailureThereIsTold) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the folder's sync fails" : "the folder is synced");
    m_handler->Clear();
    qvx_test::TempDir dir;
    const std::string path = dir.Path("doc.snk");
    ASSERT_TRUE(qvx_test::WriteFile(path, kOld));
    std::string atSync, namesAtSync;
    bool saved;
    {
      const HookAt hook(qvx_UtilFileFaultSyncFolder, [&] {
        atSync = qvx_test::ReadFile(path);
        namesAtSync = dir.ListNames();
        qvx_CUtilFileFaults faults;
        faults.failSyncFolder = fails;
        qvx_UtilFileSetFaults(faults);
      });
      saved = Save(path, "new");
      EXPECT_TRUE(hook.Done());
    }
    EXPECT_EQ(atSync, "new");
    EXPECT_EQ(namesAtSync, "doc.snk");
    EXPECT_EQ(saved, !fails) << Reports();
    EXPECT_EQ(Idents(), fails ? "util/stream/util_file.cannot_sync_folder" : "");
    if (fails) {
      EXPECT_NE(Reports().find("holds its new content, but its folder could not be written through to the disk "
                               "(" QVX_UTIL_FILE_FAULT_REASON "); after a crash of the machine"),
                std::string::npos)
          << Reports();
    }
    EXPECT_EQ(qvx_test::ReadFile(path), "new");
    EXPECT_EQ(dir.ListNames(), "doc.snk");
  }
}

#if !defined(_WIN32)
// The save works in its target's folder as it opened it, so a folder moved meanwhile (the user
// renames it while a large save writes) takes the save along: a failed one leaves no temporary
// file in the moved folder, and one that goes on replaces the file where it now is. (Windows
// saves by path.)
TEST_F(SaveTest, AFolderMovedDuringTheSaveKeepsNoTemporaryFile) {
  qvx_CUtilFileFaults failSync, failRename;
  failSync.failSync = true;
  failRename.failRename = true;
  const struct {
    const char *name;
    qvx_EUtilFileFaultPoint movedAt;
    qvx_CUtilFileFaults then;
    const char *idents;
    const char *after;  // the file in the moved folder
  } cases[] = {
      {"moved while writing, the sync fails", qvx_UtilFileFaultWrite, failSync, "util/stream/util_file.cannot_sync",
       kOld},
      {"moved before the move, which fails", qvx_UtilFileFaultRename, failRename,
       "util/stream/util_file.cannot_commit", kOld},
      {"moved before the move, no fault", qvx_UtilFileFaultRename, qvx_CUtilFileFaults(), "", "new"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    m_handler->Clear();
    qvx_test::TempDir dir;
    ASSERT_TRUE(fs::create_directory(fs::u8path(dir.Path("levels"))));
    const std::string path = dir.Path("levels/doc.snk");
    ASSERT_TRUE(qvx_test::WriteFile(path, kOld));
    {
      const HookAt hook(c.movedAt, [&] {
        fs::rename(fs::u8path(dir.Path("levels")), fs::u8path(dir.Path("moved")));
        qvx_UtilFileSetFaults(c.then);
      });
      EXPECT_EQ(Save(path, std::string(200000, 'n').replace(0, 3, "new"), true, 65536), !*c.idents) << Reports();
      EXPECT_TRUE(hook.Done());
    }
    EXPECT_EQ(Idents(), c.idents) << Reports();
    EXPECT_EQ(dir.ListNames(), "moved");
    EXPECT_EQ(qvx_test::ListNames(dir.Path("moved")), "doc.snk");
    EXPECT_EQ(qvx_test::ReadFile(dir.Path("moved/doc.snk")).substr(0, std::strlen(c.after)), c.after);
  }
}

// An extended attribute that the new file cannot be given (a trusted.* one, for a user who is
// not root: the system says "not permitted") refuses the save, naming the attribute and what
// lifts the refusal; --drop-metadata's override saves without it, with a note.
TEST_F(SaveTest, AnExtendedAttributeThatCannotBeCopiedRefusesTheSaveUnlessDropped) {
  for (const bool drop : {false, true}) {
    SCOPED_TRACE(drop ? "dropped" : "refused");
    m_handler->Clear();
    qvx_test::TempDir dir;
    const std::string path = dir.Path("doc.snk");
    ASSERT_TRUE(qvx_test::WriteFile(path, kOld));
    if (setxattr(path.c_str(), "user.qvx_test", "kept", 4, 0) != 0)
      GTEST_SKIP() << "this file system takes no user extended attributes";
    qvx_CUtilSaveRules rules;
    rules.overrides.dropMetadata = drop;
    rules.overrides.dropMetadataHint = "Give --drop-metadata.";
    qvx_CUtilFileFaults faults;
    faults.failXattr = true;
    bool saved;
    {
      const qvx_CUtilFileFaultScope scope(faults);
      saved = SaveWith(path, rules, "new");
    }
    EXPECT_EQ(saved, drop) << Reports();
    EXPECT_EQ(Idents(), drop ? "util/stream/util_file.metadata_dropped" : "util/stream/util_file.metadata_lost");
    const std::string says = drop ? "does not keep the old file's extended attribute \"user.qvx_test\" (" +
                                        std::string(std::strerror(EPERM)) + ")"
                                  : "Cannot keep the extended attribute \"user.qvx_test\" of \"" + path +
                                        "\" in its new content (" + std::strerror(EPERM) +
                                        "); nothing was written. Give --drop-metadata.";
    EXPECT_NE(Reports().find(says), std::string::npos) << Reports();
    EXPECT_EQ(qvx_test::ReadFile(path), drop ? "new" : kOld);
    EXPECT_EQ(dir.ListNames(), "doc.snk");
    char value[16] = {};
    EXPECT_EQ(getxattr(path.c_str(), "user.qvx_test", value, sizeof value), drop ? -1 : 4);
  }
}
#endif

TEST_F(SaveTest, TemporaryFilesAreListedInFlightAndStaleOnesOfThisMachineAreRemoved) {
  const std::string path = m_dir.Path("doc.snk");
  ASSERT_TRUE(qvx_test::WriteFile(path, kOld));
  // The temporary name a save makes here, to make others like it.
  std::string ours;
  std::vector<std::string> listed;
  {
    const HookAt hook(qvx_UtilFileFaultWrite, [&] {
      for (const auto &entry : fs::directory_iterator(fs::u8path(m_dir.Path())))
        if (entry.path().filename().u8string() != "doc.snk") ours = entry.path().filename().u8string();
      for (int slot = 0; slot < qvx_UtilFileTmpSlotCnt; ++slot) {
        char buf[qvx_UtilFileTmpPathCap];
        if (qvx_UtilFileTmpInFlight(slot, buf, sizeof buf)) listed.push_back(buf);
      }
    });
    ASSERT_TRUE(Save(path, "first")) << Reports();
  }
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(fs::u8path(listed[0]).filename().u8string(), ours);
  char buf[qvx_UtilFileTmpPathCap];
  for (int slot = 0; slot < qvx_UtilFileTmpSlotCnt; ++slot) EXPECT_FALSE(qvx_UtilFileTmpInFlight(slot, buf, sizeof buf));

  // ".doc.snk.qvx-HOST-PID-SERIAL.tmp": the same with other processes and machines.
  const std::size_t hostAt = ours.find(".qvx-") + 5;
  const std::size_t pidAt = ours.rfind('-', ours.rfind('-') - 1) + 1;
  ASSERT_LT(hostAt, pidAt) << ours;
  const std::string host = ours.substr(hostAt, pidAt - 1 - hostAt);
  const std::string self = ours.substr(pidAt, ours.rfind('-') - pidAt);
  const auto named = [](const std::string &host, const std::string &pid) { return ".doc.snk.qvx-" + host + "-" + pid + "-7.tmp"; };
  // No process has this id: process ids stay far below it on both systems.
  const std::string gone = "2147483600";
  const std::string stale = named(host, gone);
  const std::string staleOfOther = ".other.snk.qvx-" + host + "-" + gone + "-0.tmp";
  const std::string living = named(host, self);
  const std::string otherMachine = named(host + "x", gone);
  const std::string notOurs = ".doc.snk.qvx-" + host + "-" + gone + "-7.tmp.bak";
  for (const std::string &name : {stale, staleOfOther, living, otherMachine, notOurs})
    ASSERT_TRUE(qvx_test::WriteFile(m_dir.Path(name), "left"));
  ASSERT_TRUE(Save(path, "second")) << Reports();
  std::vector<std::string> kept{"doc.snk", living, otherMachine, notOurs};
  std::sort(kept.begin(), kept.end());
  std::string names;
  for (const std::string &name : kept) names += (names.empty() ? "" : " ") + name;
  EXPECT_EQ(m_dir.ListNames(), names);
  EXPECT_EQ(qvx_test::ReadFile(path), "second");

  // What a signal handler does with the list: the file in flight can be removed while the save
  // holds it open (Windows too), and the save then fails with the old file in place.
  {
    const HookAt hook(qvx_UtilFileFaultWrite, [&] {
      for (int slot = 0; slot < qvx_UtilFileTmpSlotCnt; ++slot) {
        if (qvx_UtilFileTmpInFlight(slot, buf, sizeof buf)) {
          EXPECT_TRUE(fs::remove(fs::u8path(buf))) << buf;
        }
      }
    });
    EXPECT_FALSE(Save(path, "third"));
  }
  EXPECT_EQ(Idents(), "util/stream/util_file.cannot_commit");
  EXPECT_EQ(m_dir.ListNames(), names);
  EXPECT_EQ(qvx_test::ReadFile(path), "second");
}

}  // namespace
