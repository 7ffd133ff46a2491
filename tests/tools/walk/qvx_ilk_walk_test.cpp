// qvx-ilk's walk: ignore rules matched against git's own answers, hidden and version-control
// folders, --exclude, links, and paths from a list.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "editor/editor_msg_handler.h"
#include "qvx_ilk_run.h"
#include "qvx_test_files.h"
#include "walk/cli_walk.h"

namespace {

namespace fs = std::filesystem;
using namespace qvx_test;

// A configuration without kinds: every file is printed unclaimed, so the output lists the walk.
std::string WalkCfg(const qvx_test::TempDir &dir) {
  const std::string cfg = dir.Path("walk.snk");
  EXPECT_TRUE(qvx_test::WriteFile(cfg, "module_array = { name = \"quorvex_gui_stdilk\" ident_array = { ident = "
                                       "\"ilk_multi\" } }\nroot = { ident = \"ilk_multi\" param = { child_array = } }\n"));
  return cfg;
}

// The paths detect printed, each without prefix.
std::set<std::string> Walked(const IlkResult &result, const std::string &prefix) {
  std::set<std::string> paths;
  for (const auto &entry : KindsOf(result.out)) {
    EXPECT_EQ(entry.second, "-") << entry.first;
    EXPECT_EQ(entry.first.compare(0, prefix.size(), prefix), 0) << entry.first;
    paths.insert(entry.first.substr(prefix.size()));
  }
  return paths;
}

void Put(const std::string &path, const std::string &bytes = "x\n") {
  fs::create_directories(fs::u8path(path).parent_path());
  ASSERT_TRUE(qvx_test::WriteFile(path, bytes)) << path;
}

#if !defined(_WIN32)
// git, with nothing of this machine's or this user's settings.
int Git(const qvx_test::TempDir &home, const std::string &args) {
  const std::string command = "HOME=" + Quoted(home.Path()) + " XDG_CONFIG_HOME=" + Quoted(home.Path()) +
                              " GIT_CONFIG_NOSYSTEM=1 git " + args;
  const int raw = std::system(command.c_str());
  return raw == -1 ? -1 : WEXITSTATUS(raw);
}

TEST(QvxIlkWalk, IgnoreRulesAgreeWithGit) {
  qvx_test::TempDir dir, home;
  const std::string tree = dir.Path("tree");
  const char *const folders[] = {"",         "src",   "src/lib", "src/lib/deep", "src/cache", "build", "build/out",
                                 "docs",     "docs/api", "docs/api/v1", "cache", "logs", "keep", "keep/sub",
                                 "a",        "a/b",   "a/b/c",   "a/x/y/c",      "x y",     "weird[1]",
                                 // A folder-only rule of the root's file at depth, and an anchored
                                 // one of src's below a folder of another name.
                                 "src/build", "src/cache/lib/deep"};
  // "build": a plain file that a folder-only rule does not take.
  const char *const files[] = {"main.c",  "main.o",   "lib.a",   "notes.txt", "debug.log", "keep.log", "README.md",
                               "thumb.png", "data.bin", "draft~", "#tmp#",     "!bang",     "space ",   "Makefile",
                               "out.pdf", ".DS_Store", ".env",   "x1.tmp",    "m2.tmp",    "a.TXT",    "c",
                               "build"};
  const std::set<std::string> folderSet(std::begin(folders), std::end(folders));
  std::vector<std::string> all;
  int serial = 0;
  for (const char *folder : folders)
    for (const char *file : files)
      if (++serial % 3 != 0) {
        const std::string rel = std::string(folder).empty() ? file : std::string(folder) + "/" + file;
        if (folderSet.count(rel)) continue;  // a folder there
        Put(tree + "/" + rel);
        all.push_back(rel);
      }
  const struct {
    const char *folder;
    const char *rules;
  } ignores[] = {
      {"", "# comment\n*.o\n*.[ab]\nbuild/\n/logs/\ndocs/**/*.txt\n**/cache\n!src/cache\n*.log\n!keep.log\n"
           "\\#*#\n\\!bang\n*~\nspace\\ \n[!m]*.tmp\na/**/c\n.DS_Store\n/notes.txt\nx y/\nweird\\[1]/\n"
           "docs/**/README.md\n**/a.TXT\n[]d]ata.bin\n"},
      {"src", "lib/deep/\n!*.o\n*.c\n!main.c\n"},
      {"keep", "*\n!*.md\n!sub/\n"},
      {"a/b", "!c\n"},
      {"docs/api", "v1/*.pdf\n!v1/README.md\n/Makefile\n"},
  };
  for (const auto &ignore : ignores) {
    const std::string rel = std::string(ignore.folder).empty() ? ".gitignore" : std::string(ignore.folder) + "/.gitignore";
    Put(tree + "/" + rel, ignore.rules);
    all.push_back(rel);
  }
  ASSERT_EQ(Git(home, "-C " + Quoted(tree) + " init -q"), 0) << "git is needed (scripts/ensure-deps.sh)";

  std::string list;
  for (const std::string &rel : all) list += rel + "\n";
  ASSERT_TRUE(qvx_test::WriteFile(dir.Path("all"), list));
  Git(home, "-C " + Quoted(tree) + " check-ignore --no-index --stdin <" + Quoted(dir.Path("all")) + " >" +
                Quoted(dir.Path("ignored")));
  const std::vector<std::string> ignoredList = Lines(qvx_test::ReadFile(dir.Path("ignored")));
  const std::set<std::string> ignored(ignoredList.begin(), ignoredList.end());
  ASSERT_GT(ignored.size(), 40u) << "the rules ignore a good part of the tree";
  std::set<std::string> expected;
  for (const std::string &rel : all)
    if (!ignored.count(rel)) expected.insert(rel);

  const std::string cfg = WalkCfg(dir);
  const IlkResult result = RunIlk({"--config", cfg, "--root", tree, "detect", "--hidden", tree});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::set<std::string> walked = Walked(result, tree + "/");
  std::vector<std::string> differ;
  std::set_symmetric_difference(walked.begin(), walked.end(), expected.begin(), expected.end(),
                                std::back_inserter(differ));
  EXPECT_EQ(walked, expected) << "walked or ignored against git's answer: " << testing::PrintToString(differ);

  // Without the rules, everything but the repository itself.
  const IlkResult all_ = RunIlk({"--config", cfg, "--root", tree, "detect", "--hidden", "--no-ignore", tree});
  EXPECT_EQ(Walked(all_, tree + "/"), std::set<std::string>(all.begin(), all.end()));
  EXPECT_TRUE(Has(all_.err, "1 version-control folders")) << all_.err;
}
#endif

TEST(QvxIlkWalk, SkipsHiddenAndVersionControlFoldersAndHonoursIgnoreFiles) {
  qvx_test::TempDir dir;
  const std::string tree = dir.Path("tree");
  for (const char *file : {"a.png", "b.log", "keep.log", "x.tmp", ".DS_Store", ".cache/thumbs/k.png", ".hg/store/x",
                           ".svn/entries", "sub/c.log", "sub/d.png"})
    Put(tree + "/" + file);
  Put(tree + "/.ignore", "*.tmp\n!keep.log\n");
  Put(tree + "/.gitignore", "*.log\n");
  const std::string cfg = WalkCfg(dir);
  const auto walk = [&](std::vector<std::string> options, const std::string &path) {
    std::vector<std::string> args = {"--config", cfg, "--root", tree, "detect"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(path);
    return RunIlk(args);
  };
  using Set = std::set<std::string>;

  // Outside a git work tree .gitignore files do not count; .ignore files do.
  const IlkResult plain = walk({}, tree);
  EXPECT_EQ(Walked(plain, tree + "/"), (Set{"a.png", "b.log", "keep.log", "sub/c.log", "sub/d.png"}));
  EXPECT_TRUE(Has(plain.err, "skipped: 4 hidden (--hidden walks them), 1 ignored by .gitignore or .ignore "
                             "(--no-ignore walks them), 2 version-control folders\n"))
      << plain.err;
  EXPECT_EQ(Walked(walk({"--hidden"}, tree), tree + "/"),
            (Set{".DS_Store", ".cache/thumbs/k.png", ".gitignore", ".ignore", "a.png", "b.log", "keep.log",
                 "sub/c.log", "sub/d.png"}));
  EXPECT_EQ(Walked(walk({"--no-ignore"}, tree), tree + "/"),
            (Set{"a.png", "b.log", "keep.log", "sub/c.log", "sub/d.png", "x.tmp"}));
  EXPECT_EQ(Walked(walk({"--exclude", "*.png", "--exclude", "/sub/"}, tree), tree + "/"),
            (Set{"b.log", "keep.log"}));

  // Inside one they do, under .ignore, and also for a folder given below them.
  fs::create_directories(fs::u8path(tree + "/.git"));
  EXPECT_EQ(Walked(walk({}, tree), tree + "/"), (Set{"a.png", "keep.log", "sub/d.png"}));
  EXPECT_EQ(Walked(walk({}, tree + "/sub"), tree + "/sub/"), (Set{"d.png"}));
  // A file the user names is taken whatever the rules say.
  EXPECT_EQ(Walked(walk({}, tree + "/b.log"), tree + "/"), (Set{"b.log"}));
}

// A folder listed alone, as the asset browser lists it, holds exactly what the walk of the whole
// tree takes there, and a folder the walk does not reach is said to be out of reach: under each
// set of options. Every folder holds a plain.txt that no rule names, so the walk shows which
// folders it entered.
TEST(QvxIlkWalk, AFolderListedAloneHoldsWhatTheWalkOfTheTreeTakesThere) {
  qvx_test::TempDir dir;
  const std::string tree = dir.Path("tree");
  const char *const folders[] = {"", "build", "build/o", "secret", "sub", "sub/deep", "sub/x", "sub/y", ".cache",
                                 "other", "other/build", "other/secret", "vendor"};
  for (const char *folder : folders)
    for (const char *file : {"plain.txt", "a.log", "b.tmp", "keep.log", ".h"})
      Put(tree + "/" + (*folder ? std::string(folder) + "/" : std::string()) + file);
  fs::create_directories(fs::u8path(tree + "/.git"));
  Put(tree + "/.gitignore", "*.log\nbuild/\n/secret/\n");
  Put(tree + "/sub/.gitignore", "*.tmp\n!keep.log\n");
  Put(tree + "/sub/.ignore", "deep/\n");
  Put(tree + "/vendor/.ignore", "*\n!plain.txt\n");
#if !defined(_WIN32)
  fs::create_directory_symlink(fs::u8path("sub"), fs::u8path(tree + "/link"));
#endif
  const qvx_CCliProject project(tree);
  qvx_CCliWalkOptions hidden, excluded, noIgnore, follow;
  hidden.hidden = true;
  excluded.excludes = {"sub/x/", "*.tmp"};
  noIgnore.noIgnore = true;
  follow.follow = true;
  int reachedCnt = 0, outCnt = 0;
  for (const qvx_CCliWalkOptions &options : {qvx_CCliWalkOptions(), hidden, excluded, noIgnore, follow}) {
    const qvx_CUtilPtr<qvx_CEditorMsgHandler> handler(new qvx_CEditorMsgHandler(nullptr));
    bool given = false;
    qvx_CCliWalk walk(handler.Get(), project, options, [&](qvx_CCliGivenPath &path) {
      if (given) return false;
      path.path = tree;
      return given = true;
    });
    // What the walk gives, by folder.
    std::map<std::string, std::set<std::string>> walked;
    for (qvx_CCliWalkEntry entry; walk.Next(entry);) {
      const std::size_t slash = entry.rel.rfind('/');
      walked[slash == std::string::npos ? "" : entry.rel.substr(0, slash)].insert(
          slash == std::string::npos ? entry.rel : entry.rel.substr(slash + 1));
    }
    std::vector<std::string> all(std::begin(folders), std::end(folders));
#if !defined(_WIN32)
    all.push_back("link");
#endif
    for (const std::string &folder : all) {
      SCOPED_TRACE(folder + (options.hidden ? " --hidden" : "") + (options.noIgnore ? " --no-ignore" : "") +
                   (options.follow ? " --follow" : "") + (options.excludes.empty() ? "" : " --exclude"));
      qvx_CCliWalkListing listing;
      ASSERT_TRUE(qvx_CCliWalk::ListFolder(handler.Get(), project, options, folder, listing));
      const bool entered = walked[folder].count("plain.txt") > 0;
      EXPECT_EQ(listing.reached, entered);
      (listing.reached ? reachedCnt : outCnt) += 1;
      if (!listing.reached) continue;
      EXPECT_EQ(std::set<std::string>(listing.files.begin(), listing.files.end()), walked[folder]);
      EXPECT_TRUE(std::is_sorted(listing.files.begin(), listing.files.end()));
      for (const std::string &sub : all) {
        const std::size_t slash = sub.rfind('/');
        if (sub.empty() || (slash == std::string::npos ? std::string() : sub.substr(0, slash)) != folder) continue;
        const std::string name = slash == std::string::npos ? sub : sub.substr(slash + 1);
        const bool listed = std::count(listing.folders.begin(), listing.folders.end(), name) > 0;
        EXPECT_EQ(listed, walked[sub].count("plain.txt") > 0) << sub;
      }
    }
    EXPECT_TRUE(handler->GetRecords().empty());
  }
  // Both answers were met, often.
  EXPECT_GT(reachedCnt, 20);
  EXPECT_GT(outCnt, 10);
}

TEST(QvxIlkWalk, PathsComeFromAListOrTheStandardInput) {
  qvx_test::TempDir dir;
  const std::string tree = dir.Path("tree");
  for (const char *file : {"a.png", "b.png", "sub/c.png"}) Put(tree + "/" + file);
  const std::string cfg = WalkCfg(dir);
  std::string lines = "a.png\r\n\nsub\n", shown = "a.png\t-\nsub/c.png\t-\n";
#if !defined(_WIN32)
  // The line's end goes, with a CR before it; a blank before that is the name's.
  Put(tree + "/space ");
  lines += "space \n";
  shown += "space \t-\n";
#endif
  ASSERT_TRUE(qvx_test::WriteFile(dir.Path("list"), lines));
  const IlkResult fromFile = RunIlk({"--config", cfg, "--root", tree, "detect", "--files-from", dir.Path("list")}, tree);
  EXPECT_EQ(fromFile.out, shown) << fromFile.err;

  RunOptions options;
  options.cwd = tree;
  std::string list("b.png\0sub/c.png\0", 16), printed("b.png\0-\0sub/c.png\0-\0", 20);
#if !defined(_WIN32)
  // A zero byte is the only end in such a list: whatever else a name ends with is the name's.
  for (const std::string name : {"cr\r", "lf\n", "space ", "tab\t"}) {
    Put(tree + "/" + name);
    list += name + '\0';
    printed += name + '\0' + "-" + '\0';
  }
#endif
  options.input = list;
  const IlkResult nul = RunIlk({"--config", cfg, "--root", tree, "detect", "--files-from", "-", "-0"}, options);
  EXPECT_EQ(nul.out, printed) << nul.err;

  const IlkResult missing = RunIlk({"--config", cfg, "--root", tree, "detect", "--files-from", dir.Path("none")}, tree);
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(Has(missing.err, "none: error: The list of paths cannot be opened")) << missing.err;
}

#if !defined(_WIN32)
TEST(QvxIlkWalk, LinksToFoldersAreFollowedOnlyWhenAskedAndLoopsAreReported) {
  qvx_test::TempDir dir;
  const std::string tree = dir.Path("tree");
  Put(tree + "/real/a.png");
  Put(dir.Path("outside/b.png"));
  fs::create_directories(fs::u8path(tree + "/sub"));
  fs::create_directory_symlink(fs::u8path("../real"), fs::u8path(tree + "/sub/link"));
  fs::create_directory_symlink(fs::u8path(".."), fs::u8path(tree + "/sub/back"));
  fs::create_directory_symlink(fs::u8path(dir.Path("outside")), fs::u8path(tree + "/ext"));
  const std::string cfg = WalkCfg(dir);
  using Set = std::set<std::string>;

  const IlkResult plain = RunIlk({"--config", cfg, "--root", tree, "detect", tree});
  EXPECT_EQ(Walked(plain, tree + "/"), (Set{"real/a.png"}));
  EXPECT_TRUE(Has(plain.err, "3 links to folders (--follow follows them)")) << plain.err;

  const IlkResult follow = RunIlk({"--config", cfg, "--root", tree, "detect", "--follow", tree});
  EXPECT_EQ(follow.status, 0) << follow.err;
  EXPECT_EQ(Walked(follow, tree + "/"), (Set{"ext/b.png", "real/a.png", "sub/link/a.png"}));
  EXPECT_TRUE(Has(follow.err, tree + "/sub/back: warning: The link leads back to \"" + tree +
                                  "\", which holds it; it is not followed. [tools/qvx-ilk/walk/cli_walk.link_loop]"))
      << follow.err;
  EXPECT_TRUE(Has(follow.err, "1 links that loop back")) << follow.err;
}

// The user's own links, typed or in a list, are given as the walk gives those it meets.
TEST(QvxIlkWalk, ALinkThatLeadsNowhereIsListedAndWarnedAboutHoweverItIsGiven) {
  qvx_test::TempDir dir;
  const std::string tree = dir.Path("tree");
  fs::create_directories(fs::u8path(tree + "/sub"));
  fs::create_symlink(fs::u8path("/nonexistent"), fs::u8path(tree + "/sub/dangling.mesh"));
  fs::create_symlink(fs::u8path("loop_b"), fs::u8path(tree + "/sub/loop_a"));
  fs::create_symlink(fs::u8path("loop_a"), fs::u8path(tree + "/sub/loop_b"));
  ASSERT_TRUE(qvx_test::WriteFile(dir.Path("list"), "sub/dangling.mesh\nsub/loop_a\n"));
  const std::string cfg = WalkCfg(dir);
  const struct {
    const char *how;
    std::vector<std::string> paths;
  } cases[] = {
      {"walked", {"sub"}},
      {"named", {"sub/dangling.mesh", "sub/loop_a"}},
      {"listed", {"--files-from", dir.Path("list")}},
  };
  for (const auto &c : cases) {
    std::vector<std::string> args = {"--config", cfg, "--root", tree, "detect"};
    args.insert(args.end(), c.paths.begin(), c.paths.end());
    const IlkResult result = RunIlk(args, tree);
    EXPECT_EQ(result.status, 0) << c.how << ": " << result.err;
    EXPECT_TRUE(Has(result.out, "sub/dangling.mesh\t-\n")) << c.how << ": " << result.out;
    EXPECT_TRUE(Has(result.out, "sub/loop_a\t-\n")) << c.how << ": " << result.out;
    EXPECT_TRUE(Has(result.err, "sub/dangling.mesh: warning: The symbolic link leads to nothing: No such file or "
                                "directory. [tools/qvx-ilk/cli_detect.broken_link]"))
        << c.how << ": " << result.err;
    EXPECT_TRUE(Has(result.err, "sub/loop_a: warning: The symbolic link leads to nothing: Too many levels of "
                                "symbolic links."))
        << c.how << ": " << result.err;
    EXPECT_FALSE(Has(result.err, "error:")) << c.how << ": " << result.err;
  }
}

// A list (git ls-files) holds links to folders as a folder's listing does: the walk treats them
// alike. A link typed on the command line names the folder the user means.
TEST(QvxIlkWalk, ALinkToAFolderInAListIsFollowedOnlyWhenAsked) {
  qvx_test::TempDir dir;
  const std::string tree = dir.Path("tree");
  Put(tree + "/real/a.png");
  fs::create_directories(fs::u8path(tree + "/sub"));
  fs::create_directory_symlink(fs::u8path("../real"), fs::u8path(tree + "/sub/link"));
  fs::create_directory_symlink(fs::u8path(".."), fs::u8path(tree + "/sub/back"));
  ASSERT_TRUE(qvx_test::WriteFile(dir.Path("list"), "real/a.png\nsub/back\nsub/link\n"));
  const std::string cfg = WalkCfg(dir);
  using Set = std::set<std::string>;
  const struct {
    std::vector<std::string> args;
    Set walked;
    const char *skipped;  // in the summary; "" for nothing
  } cases[] = {
      {{"--files-from", dir.Path("list")}, Set{"real/a.png"}, "skipped: 2 links to folders (--follow follows them)\n"},
      {{"--follow", "--files-from", dir.Path("list")}, Set{"real/a.png", "sub/back/real/a.png", "sub/back/sub/link/a.png", "sub/link/a.png"},
       "skipped: 1 links that loop back\n"},
      {{"sub/link"}, Set{"sub/link/a.png"}, ""},
  };
  for (const auto &c : cases) {
    std::vector<std::string> args = {"--config", cfg, "--root", tree, "detect"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const IlkResult result = RunIlk(args, tree);
    EXPECT_EQ(result.status, 0) << c.args[0] << ": " << result.err;
    EXPECT_EQ(Walked(result, ""), c.walked) << c.args[0];
    if (*c.skipped) {
      EXPECT_TRUE(Has(result.err, c.skipped)) << result.err;
    } else {
      EXPECT_FALSE(Has(result.err, "skipped:")) << result.err;
    }
  }
}
#endif

// A version-control folder that the user names (a shell's ".[!.]*", a "cd .git") is left out as
// the walk leaves out those it meets, and said so; other hidden paths named are taken.
TEST(QvxIlkWalk, ANamedVersionControlFolderIsLeftOutWithAWarning) {
  qvx_test::TempDir dir;
  const std::string tree = dir.Path("tree");
  for (const char *file : {"a.png", ".git/HEAD", ".git/objects/ab/cdef", ".hg/store/x", "sub/.svn/entries",
                           ".cache/k.png"})
    Put(tree + "/" + file);
  ASSERT_TRUE(qvx_test::WriteFile(dir.Path("list"), ".hg/store/x\na.png\n"));
  const std::string cfg = WalkCfg(dir);
  using Set = std::set<std::string>;
  const struct {
    std::vector<std::string> args;
    std::string cwd;
    Set walked;
    std::vector<std::string> warned;  // each: the path as given, then the folder from the root
    const char *skipped;
  } cases[] = {
      {{".git", "a.png"}, tree, Set{"a.png"}, {".git", ".git"}, "1 version-control folders"},
      {{".git/objects/ab/cdef", "sub/.svn/entries"}, tree, Set{}, {".git/objects/ab/cdef", ".git",
       "sub/.svn/entries", "sub/.svn"}, "2 version-control folders"},
      {{"."}, tree + "/.git", Set{}, {".", ".git"}, "1 version-control folders"},
      {{"--files-from", dir.Path("list")}, tree, Set{"a.png"}, {".hg/store/x", ".hg"}, "1 version-control folders"},
      {{".cache", "a.png"}, tree, Set{".cache/k.png", "a.png"}, {}, ""},
  };
  for (const auto &c : cases) {
    std::vector<std::string> args = {"--config", cfg, "--root", tree, "detect"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const IlkResult result = RunIlk(args, c.cwd);
    EXPECT_EQ(result.status, 0) << c.args[0] << ": " << result.err;
    EXPECT_EQ(Walked(result, ""), c.walked) << c.args[0];
    for (std::size_t i = 0; i + 1 < c.warned.size(); i += 2)
      EXPECT_TRUE(Has(result.err, c.warned[i] + ": warning: This lies in the version-control folder \"" +
                                      c.warned[i + 1] + "\" (from the project root), which is never walked; it is "
                                      "left out. [tools/qvx-ilk/walk/cli_walk.in_vcs_folder]"))
          << result.err;
    EXPECT_EQ(Has(result.err, "in_vcs_folder"), !c.warned.empty()) << result.err;
    if (*c.skipped) {
      EXPECT_TRUE(Has(result.err, c.skipped)) << result.err;
    }
  }
}

}  // namespace
