// qvx-ilk's walk: ignore rules matched against git's own answers, hidden and version-control
// folders, --exclude, links, and paths from a list.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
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
#include "walk/cli_git_config.h"
#include "walk/cli_git_index.h"
#include "walk/cli_sha1.h"
#include "walk/cli_walk.h"

namespace {

namespace fs = std::filesystem;
using namespace qvx_test;

// A configuration without kinds: every file is printed unclaimed, so the output lists the walk.
std::string WalkCfg(const qvx_test::TempDir &dir) {
  // The empty child_array means that no kind claims a file, so detect prints each path with "-". A
  // check that stops the function cannot be used here, because gtest's ASSERT macros need a void
  // function; a failed write is recorded and the path is returned all the same.
  const std::string cfg = dir.Path("walk.snk");
  EXPECT_TRUE(qvx_test::WriteFile(cfg, "module_array = { name = \"quorvex_gui_stdilk\" ident_array = { ident = "
                                       "\"ilk_multi\" } }\nroot = { ident = \"ilk_multi\" param = { child_array = } }\n"));
  return cfg;
}

// The paths detect printed, each without prefix.
std::set<std::string> Walked(const IlkResult &result, const std::string &prefix) {
  // A set drops the printed order and merges duplicates, so callers compare only which paths were
  // walked.
  std::set<std::string> paths;
  for (const auto &entry : KindsOf(result.out)) {
    // A kind other than "-" would mean that the configuration claimed the file, and the output
    // would no longer be a plain list of the walk.
    EXPECT_EQ(entry.second, "-") << entry.first;
    EXPECT_EQ(entry.first.compare(0, prefix.size(), prefix), 0) << entry.first;
    // With the prefix "/t/tree/" the entry "/t/tree/sub/d.png" becomes "sub/d.png". Callers that
    // run in the tree and get relative paths pass an empty prefix, which leaves the entry as it
    // is.
    paths.insert(entry.first.substr(prefix.size()));
  }
  return paths;
}

// The parent folders are made on demand, so a test can put "a/b/c.txt" into an empty tree. A
// failed ASSERT here returns from Put alone: the failure is recorded and the calling test goes on.
void Put(const std::string &path, const std::string &bytes = "x\n") {
  fs::create_directories(fs::u8path(path).parent_path());
  ASSERT_TRUE(qvx_test::WriteFile(path, bytes)) << path;
}

#if !defined(_WIN32)
// git, with nothing of this machine's or this user's settings.
int Git(const qvx_test::TempDir &home, const std::string &args) {
  // Both variables point at an empty temporary folder and the system file is switched off, so a
  // global excludes file cannot change git's answers. The arguments pass through the shell:
  // callers quote their paths, and may redirect input and output.
  const std::string command = "HOME=" + Quoted(home.Path()) + " XDG_CONFIG_HOME=" + Quoted(home.Path()) +
                              " GIT_CONFIG_NOSYSTEM=1 git " + args;
  // std::system gives a wait status, not an exit code, and -1 when no child could be started. An
  // exit code of 1 arrives as 256 on the usual platforms, hence WEXITSTATUS.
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
  EXPECT_TRUE(Has(all_.err, "1 version-control folder")) << all_.err;
}

// The environment of git and of qvx-ilk alike for one test: an empty home, no system
// configuration, no XDG folder unless a test names one; the earlier values come back after.
class GitEnv {
 public:
  GitEnv() {
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "GIT_CONFIG_NOSYSTEM", "GIT_CONFIG_GLOBAL", "GIT_CONFIG_SYSTEM",
                             "GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE"}) {
      const char *value = std::getenv(name);
      m_saved.push_back({name, value ? std::string(value) : std::string(), value != nullptr});
      unsetenv(name);
    }
    setenv("HOME", m_home.Path().c_str(), 1);
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
  }
  ~GitEnv() {
    for (const Saved &saved : m_saved) {
      if (saved.set)
        setenv(saved.name, saved.value.c_str(), 1);
      else
        unsetenv(saved.name);
    }
  }
  GitEnv(const GitEnv &) = delete;
  GitEnv &operator=(const GitEnv &) = delete;

  std::string Home(const std::string &name) const { return m_home.Path(name); }

 private:
  struct Saved {
    const char *name;
    std::string value;
    bool set;
  };
  qvx_test::TempDir m_home;
  std::vector<Saved> m_saved;
};

// git in tree, with the test's environment; its standard output. Without status, git must
// succeed; err: its error stream.
std::string GitOut(const std::string &tree, const std::string &args, int *status = nullptr, std::string *err = nullptr) {
  qvx_test::TempDir out;
  const std::string command = "git -C " + Quoted(tree) + " -c user.name=t -c user.email=t@t " + args + " >" +
                              Quoted(out.Path("out")) + " 2>" + Quoted(out.Path("err"));
  const int raw = std::system(command.c_str());
  const int code = raw == -1 ? -1 : WEXITSTATUS(raw);
  if (err) *err = qvx_test::ReadFile(out.Path("err"));
  if (status) {
    *status = code;
  } else {
    EXPECT_EQ(code, 0) << "git " << args << ": " << qvx_test::ReadFile(out.Path("err"));
  }
  return qvx_test::ReadFile(out.Path("out"));
}

std::set<std::string> ZeroSeparated(const std::string &text) {
  std::set<std::string> paths;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) paths.insert(text.substr(start, end - start));
    start = end + 1;
  }
  return paths;
}

// What git lists of the work tree at tree and that is there: `ls-files --cached --others
// --exclude-standard` less the tracked files deleted from disk.
std::set<std::string> GitListed(const std::string &tree) {
  std::set<std::string> listed = ZeroSeparated(GitOut(tree, "ls-files -z --cached --others --exclude-standard"));
  for (const std::string &gone : ZeroSeparated(GitOut(tree, "ls-files -z --deleted"))) listed.erase(gone);
  return listed;
}

// What detect lists of the tree, hidden files too, by path from the tree.
std::set<std::string> DetectListed(const qvx_test::TempDir &dir, const std::string &tree, IlkResult *result = nullptr) {
  const IlkResult run = RunIlk({"--config", WalkCfg(dir), "--root", tree, "detect", "--hidden", tree});
  EXPECT_EQ(run.status, 0) << run.err;
  if (result) *result = run;
  return Walked(run, tree + "/");
}

std::string Differ(const std::set<std::string> &a, const std::set<std::string> &b) {
  std::vector<std::string> differ;
  std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(differ));
  return testing::PrintToString(differ);
}

std::uint32_t IndexVersion(const std::string &tree) {
  const std::string bytes = qvx_test::ReadFile(tree + "/.git/index");
  if (bytes.size() < 8) return 0;
  return (std::uint32_t(static_cast<unsigned char>(bytes[4])) << 24) |
         (std::uint32_t(static_cast<unsigned char>(bytes[5])) << 16) |
         (std::uint32_t(static_cast<unsigned char>(bytes[6])) << 8) | static_cast<unsigned char>(bytes[7]);
}

// A work tree whose ignore rules leave out what it tracks: files forced in (`git add -f`) in
// ignored folders at several depths, an ignored folder that holds nothing but tracked files,
// ignored files beside tracked ones, a tracked file deleted from disk and a submodule; then the
// index written in each of git's forms. detect lists what git lists, and the project's reader
// holds exactly the paths git's index holds.
TEST(QvxIlkWalkGit, TrackedFilesAreListedAsGitListsThemInEveryFormOfTheIndex) {
  const struct {
    const char *form;
    const char *setUp;  // git commands, ';' between them
    std::uint32_t version;
  } forms[] = {
      {"version 2", "", 2},
      {"version 3 (skip-worktree)", "update-index --skip-worktree kept/skipped.txt", 3},
      {"version 3 (intent to add)", "add -f -N build/intent.o", 3},
      {"version 4", "update-index --index-version 4", 4},
      // Entries added, removed and replaced (plain/p1.txt changed) after the split.
      {"split", "update-index --split-index;add -f build/late.o;rm -q --cached plain/p3.txt;add plain/p5.txt plain/p1.txt",
       0},
      {"split, version 4",
       "update-index --index-version 4;update-index --split-index;add plain/p1.txt;rm -q --cached plain/p3.txt",
       4},
  };
  for (const auto &form : forms) {
    SCOPED_TRACE(form.form);
    GitEnv env;
    qvx_test::TempDir dir;
    const std::string tree = dir.Path("tree");
    Put(tree + "/.gitignore", "build/\n*.log\n/only/\nsecret*\n");
    for (const char *file : {"build/a.o", "build/deep/er/b.o", "build/deep/untracked.o", "build/late.o",
                             "build/intent.o", "only/t/x.bin", "only/t/y.bin", "only/untracked.bin", "app.log",
                             "kept/keep.log", "kept/other.log", "kept/skipped.txt", "kept/secret.txt", "gone.log",
                             "plain/p1.txt", "plain/p2.txt", "plain/p3.txt", "plain/p4.txt", "plain/p5.txt",
                             "plain/new.txt", "z.txt"})
      Put(tree + "/" + file);
    GitOut(tree, "init -q");
    GitOut(tree, "add -f build/a.o build/deep/er/b.o only/t/x.bin only/t/y.bin kept/keep.log kept/secret.txt gone.log");
    GitOut(tree, "add .gitignore kept/skipped.txt plain/p1.txt plain/p2.txt plain/p3.txt plain/p4.txt z.txt");
    // A repository of its own inside, with a commit: added as a submodule's entry (a gitlink).
    Put(tree + "/sub/inside.txt");
    GitOut(tree + "/sub", "init -q");
    GitOut(tree + "/sub", "add inside.txt");
    GitOut(tree + "/sub", "commit -q -m one");
    GitOut(tree, "add sub");
    GitOut(tree, "commit -q -m one");
    fs::remove(fs::u8path(tree + "/gone.log"));
    Put(tree + "/plain/p1.txt", "changed\n");
    std::string commands = form.setUp;
    for (std::size_t start = 0; start < commands.size();) {
      std::size_t end = commands.find(';', start);
      if (end == std::string::npos) end = commands.size();
      GitOut(tree, commands.substr(start, end - start));
      start = end + 1;
    }
    if (form.version) {
      EXPECT_EQ(IndexVersion(tree), form.version);
    }
    if (std::string(form.form).compare(0, 5, "split") == 0) {
      bool shared = false;
      for (const auto &entry : fs::directory_iterator(fs::u8path(tree + "/.git")))
        shared = shared || entry.path().filename().u8string().compare(0, 12, "sharedindex.") == 0;
      EXPECT_TRUE(shared) << "a split index has its shared index beside it";
    }

    // The reader against git's own list of the index.
    qvx_CCliGitIndex index;
    std::string why;
    const std::string gitDir = tree + "/.git";
    ASSERT_TRUE(qvx_CliParseGitIndex(
        qvx_test::ReadFile(gitDir + "/index"),
        [&gitDir](const std::string &id, std::string &bytes) {
          bytes = qvx_test::ReadFile(gitDir + "/sharedindex." + id);
          return !bytes.empty();
        },
        index, why))
        << why;
    std::set<std::string> read;
    for (const qvx_CCliGitIndex::Entry &entry : index.GetEntries()) {
      read.insert(entry.path);
      EXPECT_EQ(entry.submodule, entry.path == "sub") << entry.path;
    }
    const std::set<std::string> cached = ZeroSeparated(GitOut(tree, "ls-files -z --cached"));
    EXPECT_EQ(read, cached) << Differ(read, cached);

    // The walk against git's list of the work tree.
    IlkResult result;
    const std::set<std::string> walked = DetectListed(dir, tree, &result);
    const std::set<std::string> listed = GitListed(tree);
    EXPECT_EQ(walked, listed) << Differ(walked, listed);
    EXPECT_TRUE(walked.count("sub") && walked.count("only/t/x.bin") && !walked.count("gone.log") &&
                !walked.count("sub/inside.txt") && !walked.count("build/deep/untracked.o"))
        << testing::PrintToString(walked);
    EXPECT_FALSE(Has(result.err, "warning")) << result.err;
  }
}

// The user's own excludes file, where git finds it, beside a repository's rules; a tracked file
// that it names is listed still, and outside a work tree it counts for nothing.
TEST(QvxIlkWalkGit, TheUsersExcludesFileIsWhereGitLooksForIt) {
  const struct {
    const char *how;
    // Files to write: a path under the home folder ("~/"), or the repository's (".git/").
    std::vector<std::pair<std::string, std::string>> files;
    bool xdg;  // XDG_CONFIG_HOME set to ~/xdg
  } cases[] = {
      {"the default place", {{"~/.config/git/ignore", "*.tmp\n"}}, false},
      {"under XDG_CONFIG_HOME", {{"~/xdg/git/ignore", "*.tmp\n"}, {"~/.config/git/ignore", "*.png\n"}}, true},
      {"core.excludesFile with ~", {{"~/.gitconfig", "[core]\n\texcludesFile = ~/my ignore # the user's\n"},
                                    {"~/my ignore", "*.tmp\n"}, {"~/.config/git/ignore", "*.png\n"}}, false},
      {"the repository's config wins", {{"~/.gitconfig", "[Core]\nexcludesfile = ~/a\n"}, {"~/a", "*.png\n"},
                                        {".git/config", "[core]\n\tEXCLUDESFILE = \"../b\"\n"},
                                        {"b", "*.tmp\n"}}, false},
      {"XDG config, then ~/.gitconfig", {{"~/xdg/git/config", "[core]\nexcludesFile = ~/a\n"}, {"~/a", "*.png\n"},
                                         {"~/.gitconfig", "[core]\nexcludesFile = ~/b\n"}, {"~/b", "*.tmp\n"}}, true},
      {"through an include", {{"~/.gitconfig", "[include]\n  path = more.inc\n"},
                              {"~/more.inc", "[core] excludesFile = \"~/with \\\"quote\\\"\"\n"},
                              {"~/with \"quote\"", "\xEF\xBB\xBF*.tmp\n"}}, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.how);
    GitEnv env;
    if (c.xdg) setenv("XDG_CONFIG_HOME", env.Home("xdg").c_str(), 1);
    qvx_test::TempDir dir;
    const std::string tree = dir.Path("tree");
    for (const char *file : {"a.txt", "b.tmp", "tracked.tmp", "c.png", "sub/d.tmp", "sub/e.txt"}) Put(tree + "/" + file);
    Put(tree + "/.gitignore", "!sub/d.tmp\n");
    const std::set<std::string> outside = DetectListed(dir, tree);
    EXPECT_TRUE(outside.count("b.tmp")) << "outside a work tree the user's file counts for nothing";
    GitOut(tree, "init -q");
    GitOut(tree, "add tracked.tmp");
    for (const auto &file : c.files) {
      const std::string path = file.first.compare(0, 2, "~/") == 0 ? env.Home(file.first.substr(2))
                               : file.first.compare(0, 5, ".git/") == 0 ? tree + "/" + file.first
                                                                        : dir.Path(file.first);
      Put(path, file.second);
    }
    const std::set<std::string> walked = DetectListed(dir, tree);
    const std::set<std::string> listed = GitListed(tree);
    EXPECT_EQ(walked, listed) << Differ(walked, listed);
    EXPECT_TRUE(!walked.count("b.tmp") && walked.count("tracked.tmp") && walked.count("sub/d.tmp"))
        << "the file was found: " << testing::PrintToString(walked);
  }
}

// POSIX classes and negated sets that hold them, in a .gitignore that starts with a byte-order
// mark, as git matches them; an unknown class matches nothing. The repository's info/exclude
// and an --exclude take them too, and a .ignore file skips its mark.
TEST(QvxIlkWalkGit, PosixClassesAndByteOrderMarksAsGitReadsThem) {
  GitEnv env;
  qvx_test::TempDir dir;
  const std::string tree = dir.Path("tree");
  const char *const names[] = {"a1", "ab", "Ab", "AB", "a_", "a-", "a.", "a ", "a\t", "1a", "_a", "-a", " a", ".a",
                               "x9.hex", "fg.hex", "FF.hex", "aB.hex", "é.txt", "z]", "z:", "q1", "qa", "w1", "wa",
                               "up.UP", "up.lo", "x[", "m1", "mx"};
  for (const char *name : names) Put(tree + "/f/" + name);
  Put(tree + "/.gitignore", "\xEF\xBB\xBF" "a[[:digit:]]\n"
                            "a[[:punct:]]\n"
                            "a[[:space:]]\n"
                            "[![:alpha:][:digit:]]a\n"
                            "[[:xdigit:]][[:xdigit:]].hex\n"
                            "*.[[:upper:]][[:upper:]]\n"
                            "z[[:alnum:]]\n"
                            "z[]:]\n"
                            "[[:lower:]][[:word:]]\n"
                            "q[^[:lower:]]\n"
                            "x[\n"
                            "A[[:lower:]]\n"
                            "[[:cntrl:][:blank:]]*\n"
                            "[[:graph:]][[:print:]].txt\n");
  GitOut(tree, "init -q");
  Put(tree + "/.git/info/exclude", "\xEF\xBB\xBF" "w[[:digit:]]\n");
  const std::set<std::string> walked = DetectListed(dir, tree);
  const std::set<std::string> listed = GitListed(tree);
  EXPECT_EQ(walked, listed) << Differ(walked, listed);
  EXPECT_GT(std::set<std::string>(std::begin(names), std::end(names)).size() + 1, listed.size() + 8)
      << "the classes leave out a good part of the names";

  // Outside git's own files: --exclude, and a .ignore whose mark would otherwise spoil its first rule.
  Put(tree + "/f/.ignore", "\xEF\xBB\xBF" "m[[:digit:]]\n");
  const IlkResult excluded = RunIlk({"--config", WalkCfg(dir), "--root", tree, "detect", "--hidden", "--exclude",
                                     "[[:upper:]]*", tree});
  const std::set<std::string> left = Walked(excluded, tree + "/");
  EXPECT_TRUE(!left.count("f/Ab") && !left.count("f/FF.hex") && left.count("f/ab") && !left.count("f/m1") &&
              left.count("f/mx"))
      << testing::PrintToString(left);
}

// A second work tree of a repository (its .git a file that names its folder in the first one's)
// has an index of its own and shares the repository's configuration and info/exclude.
TEST(QvxIlkWalkGit, ASecondWorkTreeHasItsOwnIndexAndSharesTheRepositorysRules) {
  GitEnv env;
  qvx_test::TempDir dir;
  const std::string first = dir.Path("first"), second = dir.Path("second");
  Put(first + "/.gitignore", "*.o\n");
  for (const char *file : {"a.o", "b.txt", "c.tmp", "d.bak"}) Put(first + "/" + file);
  GitOut(first, "init -q");
  GitOut(first, "add -f .gitignore a.o b.txt");
  GitOut(first, "commit -q -m one");
  GitOut(first, "worktree add -q " + Quoted(second));
  ASSERT_TRUE(fs::is_regular_file(fs::u8path(second + "/.git")));
  for (const char *file : {"late.o", "other.o", "e.tmp", "f.bak", "g.txt"}) Put(second + "/" + file);
  GitOut(second, "add -f late.o");
  Put(first + "/.git/info/exclude", "*.tmp\n");
  Put(first + "/.git/config", qvx_test::ReadFile(first + "/.git/config") + "[core]\n\texcludesFile = ../excluded\n");
  Put(second + "/../excluded", "*.bak\n");
  const std::set<std::string> walked = DetectListed(dir, second);
  const std::set<std::string> listed = GitListed(second);
  EXPECT_EQ(walked, listed) << Differ(walked, listed);
  EXPECT_EQ(walked, (std::set<std::string>{".gitignore", "a.o", "b.txt", "g.txt", "late.o"}))
      << "its own index, the shared rules";
}

// The configuration reader against `git config --list` on the same text: sections and
// subsections (old and new forms), quoted values with escapes, comments, a '\' that joins
// lines, bare keys, case; and a text git refuses is refused at the same line.
TEST(QvxIlkWalkGit, TheConfigurationReadsAsGitReadsIt) {
  GitEnv env;
  qvx_test::TempDir dir;
  const char *const texts[] = {
      "[core]\n\texcludesFile = ~/x\n",
      "\xEF\xBB\xBF# comment\n; also\n[Core] ExcludesFile=a b  c  # trailing\n[core]bare\n",
      "[remote \"Origin\"]\n  url = \"quoted # not a comment\" ; comment\n[a.B]\nk = v\n",
      "[s \"sub \\\"q\\\" \\\\ x\"]\nk = \"tab\\there\" \\\n  joined\nk2 = \"new\\nline\\b\"\n",
      "[s]\r\nk = crlf\r\nempty =\r\nspaced =   lead and trail   \n",
      "[s]\nk = \"open\n",
      "[s]\nk = bad \\q escape\n",
      "no section = 1\n",
      "[s]\n9key = 1\n",
      "[s]\nk v\n",
      "[s\n",
  };
  for (const char *text : texts) {
    SCOPED_TRACE(testing::PrintToString(std::string(text)));
    ASSERT_TRUE(qvx_test::WriteFile(dir.Path("config"), text));
    int status = 0;
    std::string refusal;
    const std::string listed = GitOut(dir.Path(), "config --file config --list", &status, &refusal);
    std::vector<qvx_CCliGitSetting> settings;
    int errorLine = 0;
    const bool parsed = qvx_CliParseGitConfig(text, settings, errorLine);
    EXPECT_EQ(parsed, status == 0) << listed;
    if (!parsed) {
      EXPECT_TRUE(Has(refusal, "line " + std::to_string(errorLine) + " ")) << refusal;
      continue;
    }
    std::string ours;
    for (const qvx_CCliGitSetting &setting : settings)
      ours += setting.section + (setting.subsection.empty() ? "" : "." + setting.subsection) + "." + setting.key +
              (setting.bare ? "" : "=" + setting.value) + "\n";
    EXPECT_EQ(ours, listed);
  }
}

// An index the reader does not understand is a warning at its path, and the rules alone decide:
// a tracked file that they ignore is not listed, the rest is. No bytes make the reader fail
// otherwise than with a reason.
TEST(QvxIlkWalkGit, AnIndexThatIsNotUnderstoodIsAWarningAndTheRulesDecide) {
  GitEnv env;
  qvx_test::TempDir dir;
  const std::string tree = dir.Path("tree");
  Put(tree + "/.gitignore", "*.o\n");
  for (const char *file : {"a.o", "b.txt", "deep/er/c.txt"}) Put(tree + "/" + file);
  GitOut(tree, "init -q");
  GitOut(tree, "add -f a.o b.txt deep/er/c.txt .gitignore");
  const std::string indexPath = tree + "/.git/index";
  const std::string good = qvx_test::ReadFile(indexPath);
  ASSERT_GT(good.size(), 100u);

  // A copy with its checksum made again, so that what the reader meets is the change itself.
  const auto sealed = [](std::string bytes) {
    const std::array<std::uint8_t, 20> sum =
        qvx_CliSha1(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size() - 20);
    bytes.replace(bytes.size() - 20, 20, reinterpret_cast<const char *>(sum.data()), 20);
    return bytes;
  };
  std::string version5 = good, sparse = good, required = good, damaged = good;
  version5[7] = 5;
  sparse[12 + 24] = 0;  // the first entry's mode: 040000, a folder
  sparse[12 + 25] = 0;
  sparse[12 + 26] = 0x40;
  sparse[12 + 27] = 0;
  required.insert(required.size() - 20, std::string("abcd\0\0\0\0", 8));
  damaged[good.size() / 2] ^= 0x55;
  const struct {
    const char *what;
    std::string bytes;
    const char *why;
  } cases[] = {
      {"a later version", sealed(version5), "it is of version 5, which this reader does not know"},
      {"a sparse index", sealed(sparse), "it is a sparse index"},
      {"a required extension", sealed(required), "it holds the extension \"abcd\", which this reader does not know"},
      {"a damaged byte", damaged, "its checksum does not match its content"},
      {"cut short", good.substr(0, good.size() - 7), "its checksum does not match"},
      {"cut to its header", good.substr(0, 10), "it is cut short"},
  };
  const std::string cfg = WalkCfg(dir);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    qvx_CCliGitIndex index;
    std::string why;
    EXPECT_FALSE(qvx_CliParseGitIndex(c.bytes, nullptr, index, why));
    EXPECT_TRUE(Has(why, c.why)) << why;
    ASSERT_TRUE(qvx_test::WriteFile(indexPath, c.bytes));
    const IlkResult result = RunIlk({"--config", cfg, "--root", tree, "detect", "--hidden", tree});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Walked(result, tree + "/"), (std::set<std::string>{".gitignore", "b.txt", "deep/er/c.txt"}));
    EXPECT_TRUE(Has(result.err, indexPath + ": warning: The git index cannot be understood (" + c.why))
        << result.err;
  }
  ASSERT_TRUE(qvx_test::WriteFile(indexPath, good));
  EXPECT_EQ(DetectListed(dir, tree), (std::set<std::string>{".gitignore", "a.o", "b.txt", "deep/er/c.txt"}));

  // Every cut and every byte changed (with the checksum made again): an answer, never a crash
  // or a read past the bytes (the sanitizer builds watch that).
  int understood = 0;
  for (std::size_t len = 0; len < good.size(); ++len) {
    qvx_CCliGitIndex index;
    std::string why;
    EXPECT_FALSE(qvx_CliParseGitIndex(good.substr(0, len), nullptr, index, why)) << len;
    EXPECT_FALSE(why.empty());
  }
  for (std::size_t at = 0; at + 20 < good.size(); ++at)
    for (const unsigned char flip : {0x01, 0x80, 0xFF}) {
      std::string bytes = good;
      bytes[at] = static_cast<char>(bytes[at] ^ flip);
      qvx_CCliGitIndex index;
      std::string why;
      if (qvx_CliParseGitIndex(sealed(bytes), nullptr, index, why)) {
        ++understood;
      } else {
        EXPECT_FALSE(why.empty());
      }
    }
  EXPECT_GT(understood, 0) << "changes to the entries' times and hashes leave an index that reads";
}

// A folder given with paths inside it, a file given twice or in several spellings, a list that
// repeats what the command line gave: each file once, where the walk first gets to it, and the
// count agrees. A file that a walk left out (ignored) and the user names is still taken.
TEST(QvxIlkWalk, OverlappingPathsGiveEachFileOnce) {
  qvx_test::TempDir dir;
  const std::string tree = dir.Path("tree");
  for (const char *file : {"a/1.png", "a/2.png", "a/sub/3.png", "a/x.log", "b.png"}) Put(tree + "/" + file);
  Put(tree + "/.ignore", "*.log\n");
  ASSERT_TRUE(qvx_test::WriteFile(dir.Path("list"), "a/sub\na/1.png\nb.png\n"));
  const std::string cfg = WalkCfg(dir);
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> out;
  } cases[] = {
      {{"b.png", "a"}, {"b.png", "a/1.png", "a/2.png", "a/sub/3.png"}},
      {{"a", "a/sub", "a/2.png"}, {"a/1.png", "a/2.png", "a/sub/3.png"}},
      {{"a/2.png", "a"}, {"a/2.png", "a/1.png", "a/sub/3.png"}},
      {{"a/sub", "a"}, {"a/sub/3.png", "a/1.png", "a/2.png"}},
      {{"b.png", "./b.png", tree + "/b.png", "a/../b.png"}, {"b.png"}},
      {{".", "a", "b.png"}, {"a/1.png", "a/2.png", "a/sub/3.png", "b.png"}},
      {{"a", "a/x.log", "a/x.log"}, {"a/1.png", "a/2.png", "a/sub/3.png", "a/x.log"}},
      {{"a", "--files-from", dir.Path("list")}, {"a/1.png", "a/2.png", "a/sub/3.png", "b.png"}},
  };
  for (const auto &c : cases) {
    std::vector<std::string> args = {"--config", cfg, "--root", tree, "detect"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const IlkResult result = RunIlk(args, tree);
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<std::string> printed;
    for (const std::string &line : Lines(result.out)) {
      std::string rel = line.substr(0, line.find('\t'));
      for (const std::string &prefix : {tree + "/", std::string("./"), std::string("a/../")})
        if (rel.compare(0, prefix.size(), prefix) == 0) rel.erase(0, prefix.size());
      printed.push_back(rel);
    }
    EXPECT_EQ(printed, c.out) << testing::PrintToString(c.args);
    EXPECT_TRUE(Has(result.err, std::to_string(c.out.size()) + (c.out.size() == 1 ? " file," : " files,")))
        << result.err;
  }
}

// The asset browser's view of a folder follows the index too: an ignored folder that holds
// tracked files is listed, with those files alone.
TEST(QvxIlkWalkGit, AFolderListedAloneShowsTrackedFilesThatTheRulesIgnore) {
  GitEnv env;
  qvx_test::TempDir dir;
  const std::string tree = dir.Path("tree");
  Put(tree + "/.gitignore", "build/\n");
  for (const char *file : {"build/out/a.o", "build/out/b.o", "build/c.o", "src/m.c"}) Put(tree + "/" + file);
  GitOut(tree, "init -q");
  GitOut(tree, "add -f build/out/a.o");
  const qvx_CCliProject project(tree);
  const qvx_CUtilPtr<qvx_CEditorMsgHandler> handler(new qvx_CEditorMsgHandler(nullptr));
  const struct {
    const char *folder;
    std::vector<std::string> folders, files;
  } cases[] = {
      {"", {"build", "src"}, {}},
      {"build", {"out"}, {}},
      {"build/out", {}, {"a.o"}},
  };
  for (const auto &c : cases) {
    qvx_CCliWalkListing listing;
    ASSERT_TRUE(qvx_CCliWalk::ListFolder(handler.Get(), project, qvx_CCliWalkOptions(), c.folder, listing));
    EXPECT_TRUE(listing.reached) << c.folder;
    EXPECT_EQ(listing.folders, c.folders) << c.folder;
    EXPECT_EQ(listing.files, c.files) << c.folder;
  }
  EXPECT_TRUE(handler->GetRecords().empty());
}
#endif

TEST(QvxIlkWalk, SkipsHiddenAndVersionControlFoldersAndHonoursIgnoreFiles) {
  // This temporary folder gets no .git at first; the test adds one later to compare the two states
  // of the same tree.
  qvx_test::TempDir dir;
  const std::string tree = dir.Path("tree");
  for (const char *file : {"a.png", "b.log", "keep.log", "x.tmp", ".DS_Store", ".cache/thumbs/k.png", ".hg/store/x",
                           ".svn/entries", "sub/c.log", "sub/d.png"})
    Put(tree + "/" + file);
  Put(tree + "/.ignore", "*.tmp\n!keep.log\n");
  Put(tree + "/.gitignore", "*.log\n");
  const std::string cfg = WalkCfg(dir);
  // The lambda keeps configuration and root fixed, so the calls below differ only in their options
  // and in the path given.
  const auto walk = [&](std::vector<std::string> options, const std::string &path) {
    std::vector<std::string> args = {"--config", cfg, "--root", tree, "detect"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(path);
    return RunIlk(args);
  };
  using Set = std::set<std::string>;

  // Outside a git work tree .gitignore files do not count; .ignore files do.
  const IlkResult plain = walk({}, tree);
  // The extra parentheses around Set{...} are needed: the preprocessor would otherwise split the
  // macro's arguments at the commas inside the braces.
  EXPECT_EQ(Walked(plain, tree + "/"), (Set{"a.png", "b.log", "keep.log", "sub/c.log", "sub/d.png"}));
  // The four hidden entries are .DS_Store, .cache, .ignore and .gitignore; .cache counts once, and
  // its contents are not counted. The ignored one is x.tmp, and the two version-control folders
  // are .hg and .svn, which do not count as hidden.
  EXPECT_TRUE(Has(plain.err, "skipped: 4 hidden (--hidden walks them), 1 ignored by .gitignore or .ignore "
                             "(--no-ignore walks them), 2 version-control folders\n"))
      << plain.err;
  // --hidden brings back the dot files but neither .hg and .svn nor x.tmp, which .ignore still
  // rules out.
  EXPECT_EQ(Walked(walk({"--hidden"}, tree), tree + "/"),
            (Set{".DS_Store", ".cache/thumbs/k.png", ".gitignore", ".ignore", "a.png", "b.log", "keep.log",
                 "sub/c.log", "sub/d.png"}));
  // --no-ignore brings back x.tmp alone, as hidden entries are governed by the other option.
  EXPECT_EQ(Walked(walk({"--no-ignore"}, tree), tree + "/"),
            (Set{"a.png", "b.log", "keep.log", "sub/c.log", "sub/d.png", "x.tmp"}));
  // "*.png" has no slash and matches at any depth, while "/sub/" is tied to the root and takes the
  // whole folder, so sub/c.log goes with it.
  EXPECT_EQ(Walked(walk({"--exclude", "*.png", "--exclude", "/sub/"}, tree), tree + "/"),
            (Set{"b.log", "keep.log"}));

  // Inside one they do, under .ignore, and also for a folder given below them.
  fs::create_directories(fs::u8path(tree + "/.git"));
  // An empty .git folder is enough to count as a work tree. "*.log" now removes b.log and
  // sub/c.log, but keep.log stays, because "!keep.log" in .ignore outranks .gitignore.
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
  // "build/" matches at any depth, so other/build is closed too, while "/secret/" is tied to the
  // root and leaves other/secret open.
  Put(tree + "/.gitignore", "*.log\nbuild/\n/secret/\n");
  Put(tree + "/sub/.gitignore", "*.tmp\n!keep.log\n");
  Put(tree + "/sub/.ignore", "deep/\n");
  // vendor ignores all but plain.txt, so the folder still shows as entered while its other files
  // are missing.
  Put(tree + "/vendor/.ignore", "*\n!plain.txt\n");
#if !defined(_WIN32)
  // The relative target is resolved from the link's own folder, so link leads to the tree's sub.
  // It is entered only under follow.
  fs::create_directory_symlink(fs::u8path("sub"), fs::u8path(tree + "/link"));
#endif
  const qvx_CCliProject project(tree);
  // Each object departs from the defaults in one option, so a mismatch points at that option.
  qvx_CCliWalkOptions hidden, excluded, noIgnore, follow;
  hidden.hidden = true;
  excluded.excludes = {"sub/x/", "*.tmp"};
  noIgnore.noIgnore = true;
  follow.follow = true;
  int reachedCnt = 0, outCnt = 0;
  for (const qvx_CCliWalkOptions &options : {qvx_CCliWalkOptions(), hidden, excluded, noIgnore, follow}) {
    // A new handler for each set of options keeps the records apart for the check at the end of
    // the loop.
    const qvx_CUtilPtr<qvx_CEditorMsgHandler> handler(new qvx_CEditorMsgHandler(nullptr));
    bool given = false;
    // The callback hands out the paths to walk: the tree on the first call, then false to say that
    // there are no more.
    qvx_CCliWalk walk(handler.Get(), project, options, [&](qvx_CCliGivenPath &path) {
      if (given) return false;
      path.path = tree;
      return given = true;
    });
    // What the walk gives, by folder.
    std::map<std::string, std::set<std::string>> walked;
    for (qvx_CCliWalkEntry entry; walk.Next(entry);) {
      // The path is split at its last slash: "sub/deep/a.log" goes under "sub/deep" as "a.log",
      // and "a.log" goes under "", the root.
      const std::size_t slash = entry.rel.rfind('/');
      walked[slash == std::string::npos ? "" : entry.rel.substr(0, slash)].insert(
          slash == std::string::npos ? entry.rel : entry.rel.substr(slash + 1));
    }
    std::vector<std::string> all(std::begin(folders), std::end(folders));
#if !defined(_WIN32)
    // The link is not in the folders array because the files are put through that array, and link
    // must be a symbolic link instead of a real folder.
    all.push_back("link");
#endif
    for (const std::string &folder : all) {
      SCOPED_TRACE(folder + (options.hidden ? " --hidden" : "") + (options.noIgnore ? " --no-ignore" : "") +
                   (options.follow ? " --follow" : "") + (options.excludes.empty() ? "" : " --exclude"));
      qvx_CCliWalkListing listing;
      ASSERT_TRUE(qvx_CCliWalk::ListFolder(handler.Get(), project, options, folder, listing));
      // For a folder the walk never entered, operator[] adds an empty set, so the count is 0 and
      // the answer is false.
      const bool entered = walked[folder].count("plain.txt") > 0;
      EXPECT_EQ(listing.reached, entered);
      (listing.reached ? reachedCnt : outCnt) += 1;
      // For a folder out of reach, only that answer is checked.
      if (!listing.reached) continue;
      EXPECT_EQ(std::set<std::string>(listing.files.begin(), listing.files.end()), walked[folder]);
      // The set comparison above loses the order, so the order is checked on the list itself.
      EXPECT_TRUE(std::is_sorted(listing.files.begin(), listing.files.end()));
      for (const std::string &sub : all) {
        const std::size_t slash = sub.rfind('/');
        // Only direct children of folder go on: "sub/deep" has the parent "sub", and "build" has
        // the parent "". The root is skipped first, since its computed parent would also be "" and
        // it would pass for its own child.
        if (sub.empty() || (slash == std::string::npos ? std::string() : sub.substr(0, slash)) != folder) continue;
        const std::string name = slash == std::string::npos ? sub : sub.substr(slash + 1);
        const bool listed = std::count(listing.folders.begin(), listing.folders.end(), name) > 0;
        // A subfolder must be listed exactly when the walk enters it. With the defaults, the
        // root's listing has to offer "other" but not "build".
        EXPECT_EQ(listed, walked[sub].count("plain.txt") > 0) << sub;
      }
    }
    // Asking for a folder out of reach is an ordinary question and must leave no message behind.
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
  EXPECT_TRUE(Has(follow.err, "1 link that loops back")) << follow.err;
}

// The user's own links, typed or in a list, are given as the walk gives those it meets.
TEST(QvxIlkWalk, ALinkThatLeadsNowhereIsListedAndWarnedAboutHoweverItIsGiven) {
  qvx_test::TempDir dir;
  const std::string tree = dir.Path("tree");
  fs::create_directories(fs::u8path(tree + "/sub"));
  fs::create_symlink(fs::u8path("/nonexistent"), fs::u8path(tree + "/sub/dangling.mesh"));
  // The two links point at each other, so resolving either one fails with a different system error
  // than the missing target does.
  fs::create_symlink(fs::u8path("loop_b"), fs::u8path(tree + "/sub/loop_a"));
  fs::create_symlink(fs::u8path("loop_a"), fs::u8path(tree + "/sub/loop_b"));
  ASSERT_TRUE(qvx_test::WriteFile(dir.Path("list"), "sub/dangling.mesh\nsub/loop_a\n"));
  const std::string cfg = WalkCfg(dir);
  // The same two links arrive by three routes: met in a walk, typed, and read from a list.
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
    // The output is searched, not compared whole, because the walk of sub also meets loop_b, which
    // the other two routes do not name.
    EXPECT_TRUE(Has(result.out, "sub/dangling.mesh\t-\n")) << c.how << ": " << result.out;
    EXPECT_TRUE(Has(result.out, "sub/loop_a\t-\n")) << c.how << ": " << result.out;
    EXPECT_TRUE(Has(result.err, "sub/dangling.mesh: warning: The symbolic link leads to nothing: No such file or "
                                "directory. [tools/qvx-ilk/cli_detect.broken_link]"))
        << c.how << ": " << result.err;
    EXPECT_TRUE(Has(result.err, "sub/loop_a: warning: The symbolic link leads to nothing: Too many levels of "
                                "symbolic links."))
        << c.how << ": " << result.err;
    // A broken link is a warning only, in keeping with the exit status 0.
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
       "skipped: 1 link that loops back\n"},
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
      {{".git", "a.png"}, tree, Set{"a.png"}, {".git", ".git"}, "1 version-control folder"},
      {{".git/objects/ab/cdef", "sub/.svn/entries"}, tree, Set{}, {".git/objects/ab/cdef", ".git",
       "sub/.svn/entries", "sub/.svn"}, "2 version-control folders"},
      {{"."}, tree + "/.git", Set{}, {".", ".git"}, "1 version-control folder"},
      {{"--files-from", dir.Path("list")}, tree, Set{"a.png"}, {".hg/store/x", ".hg"}, "1 version-control folder"},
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
