// Detection on every core prints what detection on one thread prints: the same output, byte for
// byte, and the same error stream but for the timings, on a tree of every sort of file detection
// meets (look-alikes, binary documents, a broken document, one past the read limit, unreadable
// ones, links that lead nowhere or back up).

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "qvx_ilk_run.h"
#include "qvx_test_files.h"

#if !defined(_WIN32)
#  include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using namespace qvx_test;

// The example project with its assets copied kCopies times under more/, and the odd files.
class ParallelTree {
 public:
  static constexpr int kCopies = 24;

  ParallelTree() {
    project = dir.Path("project");
    CopyExample(project);
    fs::create_directories(fs::u8path(project + "/more"));
    for (int i = 0; i < kCopies; ++i)
      fs::copy(fs::u8path(project + "/assets"), fs::u8path(project + "/more/set_" + std::to_string(10 + i)),
               fs::copy_options::recursive);
    // One past the read limit: refused before anything is read (a sparse file, so it is quick).
    const std::string huge = project + "/more/set_12/meshes/huge.mesh";
    EXPECT_TRUE(WriteFile(huge, std::string()));
    fs::resize_file(fs::u8path(huge), 64LL * 1024 * 1024 + 1);
    // Ignore rules over the copies (a negation, a folder pattern one level down) and hidden files.
    EXPECT_TRUE(WriteFile(project + "/more/.ignore", "*.bak\n!set_11/**/*.bak\nui/\n"));
    EXPECT_TRUE(WriteFile(project + "/more/set_13/.ignore", "particles/\n*.ogg\n"));
    EXPECT_TRUE(WriteFile(project + "/more/set_14/meshes/.hidden.mesh", ReadFile(project + "/assets/meshes/tree.mesh")));
#if !defined(_WIN32)
    fs::create_symlink("nowhere.mesh", fs::u8path(project + "/more/set_15/meshes/gone.mesh"));
    fs::create_directory_symlink("..", fs::u8path(project + "/more/set_17/up"));
    if (geteuid() != 0) fs::permissions(fs::u8path(project + "/more/set_20/levels/lvl_castle.level"), fs::perms::none);
#endif
  }

  qvx_test::TempDir dir;
  std::string project;
};

// The error stream without the summary's timings.
std::string WithoutTimings(const std::string &err) {
  static const std::regex timings(R"(scanned in [0-9.]+ s \([0-9]+ files/s\), configuration loaded in [0-9.]+ s)");
  return std::regex_replace(err, timings, "scanned in T");
}

TEST(QvxIlkParallel, EveryNumberOfJobsPrintsWhatOneThreadPrints) {
  const ParallelTree tree;
  const std::vector<std::string> forms[] = {{}, {"--jsonl"}, {"--all"}};
  for (const std::vector<std::string> &form : forms) {
    std::vector<std::string> args;
    if (!form.empty() && form[0] == "--jsonl") args.push_back("--jsonl");
    args.insert(args.end(), {"detect", "--follow", "assets", "more"});
    if (!form.empty() && form[0] == "--all") args.push_back("--all");
    std::vector<std::string> one = args, eight = args;
    one.insert(one.end(), {"-j", "1"});
    eight.insert(eight.end(), {"-j", "8"});
    const IlkResult single = RunIlk(one, tree.project);
    const IlkResult parallel = RunIlk(eight, tree.project);
    const std::string name = form.empty() ? "text" : form[0];
    // What cannot be read is a warning.
    EXPECT_EQ(single.status, 0) << name << "\n" << single.err;
    EXPECT_EQ(parallel.status, single.status) << name << "\n" << parallel.err;
    EXPECT_EQ(parallel.out, single.out) << name;
    EXPECT_EQ(WithoutTimings(parallel.err), WithoutTimings(single.err)) << name;

    // What the runs agree on is what the tree holds.
    // Every copy, the huge file and the link that leads nowhere, but what the rules ignore: the
    // .bak of 23 copies, the button of ui/ in 24, three particle systems and the music of one
    // (the ignore files are hidden, and count so).
    const std::size_t links = fs::is_symlink(fs::symlink_status(fs::u8path(tree.project + "/more/set_15/meshes/gone.mesh")));
    EXPECT_EQ(Lines(single.out).size(),
              (ParallelTree::kCopies + 1) * static_cast<std::size_t>(kExampleFileCnt) + 1 + links - 23 - 24 - 4)
        << name;
    EXPECT_TRUE(Has(single.err, "skipped: 3 hidden (--hidden walks them), 49 ignored by .gitignore or .ignore")) << single.err;
    EXPECT_TRUE(Has(single.err, "more/set_12/meshes/huge.mesh: warning: No kind claims this file, since it could not "
                                "be read: \"more/set_12/meshes/huge.mesh\" is larger than the limit"))
        << single.err;
    EXPECT_TRUE(Has(single.err, "more/set_33/meshes/wall.mesh:2:1: warning: No kind claims this file")) << single.err;
#if !defined(_WIN32)
    EXPECT_TRUE(Has(single.err, "more/set_15/meshes/gone.mesh: warning: No kind claims this file, since it could "
                                "not be read: Cannot open"))
        << single.err;
    EXPECT_TRUE(Has(single.err, "more/set_17/up: warning: The link leads back")) << single.err;
#endif
  }
}

}  // namespace
