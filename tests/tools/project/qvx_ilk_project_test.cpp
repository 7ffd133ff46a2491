// qvx-ilk's project: paths handed to the module are relative to the project root, so a tree
// classifies the same wherever it lies and from wherever the program runs; the configuration is
// found as documented; paths outside the root are refused.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "qvx_ilk_run.h"
#include "qvx_test_files.h"

namespace {

namespace fs = std::filesystem;
using namespace qvx_test;

// The kinds detect printed, by path from the project root: each printed path loses prefix.
std::map<std::string, std::string> KindsByRel(const IlkResult &result, const std::string &prefix) {
  std::map<std::string, std::string> kinds;
  for (const auto &entry : KindsOf(result.out)) {
    EXPECT_EQ(entry.first.compare(0, prefix.size(), prefix), 0) << entry.first;
    kinds[entry.first.substr(prefix.size())] = entry.second;
  }
  return kinds;
}

void SetEnv(const char *name, const std::string &value) {
#if defined(_WIN32)
  _putenv_s(name, value.c_str());
#else
  if (value.empty())
    unsetenv(name);
  else
    setenv(name, value.c_str(), 1);
#endif
}

// The environment variable set for one test, and unset after it.
class CfgEnv {
 public:
  explicit CfgEnv(const std::string &value) { SetEnv("QVX_ILK_CONFIG", value); }
  ~CfgEnv() { SetEnv("QVX_ILK_CONFIG", std::string()); }
};

TEST(QvxIlkProject, ATreeClassifiesTheSameWhereverItLiesAndWhereverTheProgramRuns) {
  // Under a folder called "textures", which a pattern on absolute paths would take.
  qvx_test::TempDir dir;
  const std::string project = dir.Path("textures/proj");
  CopyExample(project);
  std::map<std::string, std::string> expected;
  for (const auto &entry : kExampleKinds) expected[entry[0]] = entry[1];

  const struct {
    const char *how;
    std::vector<std::string> args;
    std::string cwd;
    std::string prefix;
  } cases[] = {
      {"inside the tree, its configuration found there", {"detect", "assets"}, project, ""},
      {"in a folder of the tree, the configuration found above", {"detect", "../../assets"},
       project + "/assets/meshes", "../../"},
      {"outside, with another configuration and --root", {"--config", kExampleCfg, "--root", "textures/proj", "detect",
       "textures/proj/assets"}, dir.Path(), "textures/proj/"},
  };
  for (const auto &c : cases) {
    const IlkResult result = RunIlk(c.args, c.cwd);
    EXPECT_EQ(result.status, 0) << c.how << ": " << result.err;
    EXPECT_EQ(KindsByRel(result, c.prefix), expected) << c.how;
  }

  // A texture pattern wants a folder before textures/: at the top of the project it takes none.
  fs::create_directories(fs::u8path(project + "/textures"));
  Copy(kExample + "/assets/textures/brick.png", project + "/textures/top.png");
  EXPECT_EQ(KindsOf(RunIlk({"detect", "textures/top.png"}, project).out)["textures/top.png"], "-");
}

TEST(QvxIlkProject, TheConfigurationIsGivenFoundAboveOrNamedByTheEnvironment) {
  qvx_test::TempDir dir;
  const std::string project = dir.Path("proj");
  CopyExample(project);
  fs::create_directories(fs::u8path(dir.Path("elsewhere")));
  // A configuration that loads but knows one kind only, to tell which one was used.
  ASSERT_TRUE(qvx_test::WriteFile(dir.Path("one.snk"), kNoteCfg));
  const struct {
    const char *how;
    std::string env;
    std::vector<std::string> args;
    std::string cwd;
    std::size_t kinds;  // lines of list after its head
  } cases[] = {
      {"found in the working folder", "", {"list"}, project, 13},
      {"found in a folder above", "", {"list"}, project + "/assets/levels/backup", 13},
      {"found above, before the environment's", dir.Path("one.snk"), {"list"}, project + "/assets", 13},
      {"the environment's, when none is found", dir.Path("one.snk"), {"list"}, dir.Path("elsewhere"), 1},
      {"--config first", "", {"--config", dir.Path("one.snk"), "list"}, project, 1},
  };
  for (const auto &c : cases) {
    const CfgEnv env(c.env);
    const IlkResult result = RunIlk(c.args, c.cwd);
    EXPECT_EQ(result.status, 0) << c.how << ": " << result.err;
    EXPECT_EQ(Lines(result.out).size(), c.kinds + 1) << c.how << ": " << result.out;
  }

  const IlkResult none = RunIlk({"list"}, dir.Path("elsewhere"));
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_TRUE(Has(none.err, "no qvx-ilk.snk in ")) << none.err;
  EXPECT_TRUE(Has(none.err, "elsewhere or any folder above it, and QVX_ILK_CONFIG is not set")) << none.err;
}

TEST(QvxIlkProject, PathsOutsideTheRootAreRefusedWithTheRootNamed) {
  qvx_test::TempDir dir;
  const std::string project = dir.Path("proj");
  CopyExample(project);
  Copy(kExample + "/assets/meshes/barrel.mesh", dir.Path("outside/barrel.mesh"));
  const struct {
    std::vector<std::string> args;
  } cases[] = {
      {{"detect", "../outside"}},
      {{"detect", "../outside/barrel.mesh"}},
      {{"name", "../outside/barrel.mesh"}},
      {{"cat", "../outside/barrel.mesh"}},
      {{"new", "Mesh", "../outside/new.mesh"}},
  };
  for (const auto &c : cases) {
    const IlkResult result = RunIlk(c.args, project);
    EXPECT_EQ(result.status, 1) << c.args[0];
    EXPECT_EQ(result.out, "") << c.args[0];
    EXPECT_TRUE(Has(result.err, "error: The path lies outside the project root ")) << result.err;
    EXPECT_TRUE(Has(result.err, "/proj")) << result.err;
  }
  EXPECT_FALSE(qvx_test::FileExists(dir.Path("outside/new.mesh")));

  // What the program writes itself may go anywhere.
  const IlkResult cat = RunIlk({"cat", "-o", "../outside/copy.mesh", "assets/meshes/barrel.mesh"}, project);
  EXPECT_EQ(cat.status, 0) << cat.err;
  EXPECT_EQ(qvx_test::ReadFile(dir.Path("outside/copy.mesh")), RunIlk({"cat", "assets/meshes/barrel.mesh"}, project).out);
}

TEST(QvxIlkProject, NewAndNameWorkFromAnyFolderOnPathsFromTheRoot) {
  qvx_test::TempDir dir;
  const std::string project = dir.Path("proj");
  CopyExample(project);
  // From a folder inside the tree: the module is handed "assets/levels/lvl_new.level".
  const IlkResult created = RunIlk({"new", "Level", "lvl_new.level"}, project + "/assets/levels");
  ASSERT_EQ(created.status, 0) << created.err;
  EXPECT_TRUE(qvx_test::FileExists(project + "/assets/levels/lvl_new.level"));
  const IlkResult named = RunIlk({"--config", project + "/qvx-ilk.snk", "name", "proj/assets/levels/lvl_new.level",
                               "lvl_renamed"}, dir.Path());
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(RunIlk({"name", "assets/levels/lvl_new.level"}, project).out, "lvl_renamed\n");
}

#if !defined(_WIN32)
// The system takes a ".." after a link out of the folder the link leads to; every command takes
// the path there too, so that one path names one file. A path without ".." keeps its link's name.
TEST(QvxIlkProject, ADotDotAfterALinkGoesWhereTheSystemTakesItForEveryCommand) {
  qvx_test::TempDir dir;
  const std::string project = dir.Path("proj");
  CopyExample(project);
  fs::create_directory_symlink(fs::u8path("../textures"), fs::u8path(project + "/assets/meshes/texlink"));
  // Where the text would lead without the link, a file that no kind reads.
  ASSERT_TRUE(qvx_test::WriteFile(project + "/assets/meshes/top.mesh", "garbage\n"));
  Copy(kExample + "/assets/meshes/barrel.mesh", project + "/assets/top.mesh");
  const std::string viaLink = "assets/meshes/texlink/../top.mesh";

  const IlkResult detect = RunIlk({"detect", viaLink}, project);
  EXPECT_EQ(detect.status, 0) << detect.err;
  EXPECT_EQ(KindsOf(detect.out)[viaLink], "Mesh") << detect.out << detect.err;
  const IlkResult name = RunIlk({"name", viaLink}, project);
  EXPECT_EQ(name.status, 0) << name.err;
  EXPECT_EQ(name.out, "barrel\n");
  const IlkResult cat = RunIlk({"cat", viaLink}, project);
  EXPECT_EQ(cat.status, 0) << cat.err;
  EXPECT_EQ(cat.out, RunIlk({"cat", "assets/top.mesh"}, project).out);
  const IlkResult made = RunIlk({"new", "Mesh", "assets/meshes/texlink/../made.mesh"}, project);
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(qvx_test::FileExists(project + "/assets/made.mesh"));
  EXPECT_FALSE(qvx_test::FileExists(project + "/assets/meshes/made.mesh"));

  // A folder so given is listed where the system lists it.
  const IlkResult levels = RunIlk({"detect", "assets/meshes/texlink/../levels"}, project);
  EXPECT_EQ(levels.status, 0) << levels.err;
  EXPECT_EQ(KindsOf(levels.out)["assets/meshes/texlink/../levels/lvl_castle.level"], "Level") << levels.out;

  // Without "..", the path through the link is the file's path, as the kinds' patterns see it.
  EXPECT_EQ(KindsOf(RunIlk({"detect", "assets/meshes/texlink/brick.png"}, project).out)["assets/meshes/texlink/brick.png"],
            "-");

  // Out of the root that way: refused like any path outside it.
  fs::create_directory_symlink(fs::u8path(dir.Path()), fs::u8path(project + "/assets/up"));
  Copy(kExample + "/assets/meshes/barrel.mesh", dir.Path("outside.mesh"));
  for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
           {"detect", "assets/up/proj/../outside.mesh"},
           {"name", "assets/up/proj/../outside.mesh"},
           {"new", "Mesh", "assets/up/proj/../new.mesh"}}) {
    const IlkResult result = RunIlk(args, project);
    EXPECT_EQ(result.status, 1) << args[0];
    EXPECT_TRUE(Has(result.err, "error: The path lies outside the project root " + project)) << result.err;
  }
  EXPECT_FALSE(qvx_test::FileExists(dir.Path("new.mesh")));
}

// A path under the root that leads out of it through a link (a folder on its way, or the file
// itself) may be read, as a link typed on the command line is followed, but no command writes
// through it: new (with --parents too), name and cat -o are refused, and nothing outside changes.
// cat -o to a path typed outside the root still goes there.
TEST(QvxIlkProject, NoCommandWritesThroughALinkThatLeadsOutOfTheRoot) {
  qvx_test::TempDir dir;
  const std::string project = dir.Path("proj");
  CopyExample(project);
  const std::string outside = dir.Path("outside");
  Copy(kExample + "/assets/levels/lvl_castle.level", outside + "/levels/lvl_o.level");
  const std::string old = qvx_test::ReadFile(outside + "/levels/lvl_o.level");
  fs::create_directory_symlink(fs::u8path(outside), fs::u8path(project + "/assets/outlink"));
  fs::create_symlink(fs::u8path("../../../outside/levels/lvl_o.level"),
                     fs::u8path(project + "/assets/levels/lvl_linked.level"));
  const char *const leadsOut = "leads out of the project root";
  const struct {
    std::vector<std::string> args;
    const char *says;
  } refused[] = {
      {{"new", "level", "assets/outlink/levels/lvl_new.level"}, leadsOut},
      {{"new", "level", "assets/outlink/levels/lvl_o.level", "--force"}, leadsOut},
      {{"new", "level", "assets/outlink/levels/lvl_p.level", "--parents"}, leadsOut},
      {{"new", "level", "assets/outlink/fresh/lvl_f.level", "--parents"},
       "--parents makes folders inside the project root "},
      {{"name", "assets/outlink/levels/lvl_o.level", "lvl_renamed"}, leadsOut},
      {{"name", "assets/levels/lvl_linked.level", "lvl_renamed"}, leadsOut},
      {{"cat", "assets/levels/lvl_castle.level", "-o", "assets/outlink/levels/lvl_c.level"}, leadsOut},
      {{"cat", "assets/levels/lvl_castle.level", "-o", "assets/outlink/levels/lvl_o.level", "--force"}, leadsOut},
      {{"cat", "assets/levels/lvl_castle.level", "-o", "assets/levels/lvl_linked.level", "--force"}, leadsOut},
  };
  for (const auto &c : refused) {
    std::string line;
    for (const std::string &arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    const IlkResult result = RunIlk(c.args, project);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_TRUE(Has(result.err, c.says)) << result.err;
    // Told at the file as the user typed it.
    EXPECT_TRUE(Has(result.err, "assets/")) << result.err;
    EXPECT_EQ(qvx_test::ListNames(outside), "levels");
    EXPECT_EQ(qvx_test::ListNames(outside + "/levels"), "lvl_o.level");
    EXPECT_EQ(qvx_test::ReadFile(outside + "/levels/lvl_o.level"), old);
  }
  EXPECT_TRUE(Has(RunIlk(refused[0].args, project).err,
                  "error: \"assets/outlink/levels/lvl_new.level\" leads out of the project root "))
      << "the file layer's refusal, at the path as typed";
  // No scratch or temporary file was left where the refusals began.
  EXPECT_EQ(qvx_test::ListNames(project + "/assets/levels"),
            "backup lvl_castle.level lvl_forest.level lvl_linked.level test_map.level");

  // Reading through the links stays as it was.
  EXPECT_EQ(RunIlk({"name", "assets/outlink/levels/lvl_o.level"}, project).out, "lvl_castle\n");
  EXPECT_EQ(RunIlk({"name", "assets/levels/lvl_linked.level"}, project).out, "lvl_castle\n");
  EXPECT_EQ(KindsOf(RunIlk({"detect", "assets/outlink/levels/lvl_o.level"}, project).out)
                ["assets/outlink/levels/lvl_o.level"],
            "Level");
  // What the user types outside the root is where the program writes.
  const IlkResult typedOutside = RunIlk({"cat", "assets/levels/lvl_castle.level", "-o", "../outside/copy.level"}, project);
  EXPECT_EQ(typedOutside.status, 0) << typedOutside.err;
  EXPECT_EQ(qvx_test::ReadFile(outside + "/copy.level"), RunIlk({"cat", "assets/levels/lvl_castle.level"}, project).out);
  // And inside the root, cat -o and name write as before.
  const IlkResult inside = RunIlk({"cat", "assets/levels/lvl_castle.level", "-o", "assets/levels/lvl_copy.level"}, project);
  EXPECT_EQ(inside.status, 0) << inside.err;
  const IlkResult renamed = RunIlk({"name", "assets/levels/lvl_copy.level", "lvl_copied"}, project);
  EXPECT_EQ(renamed.status, 0) << renamed.err;
  EXPECT_EQ(RunIlk({"name", "assets/levels/lvl_copy.level"}, project).out, "lvl_copied\n");
}
#endif

}  // namespace
