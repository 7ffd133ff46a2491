// qvx-ilk new: the document named after its file or as --name says, with the kind-change guard
// of `name`, at a path where its kind would recognise it (decided before anything is written);
// missing folders with --parents, inside the project root only; and, run in this
// process so that the host's file faults reach it, a final path that never holds an unnamed
// document.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_commands.h"
#include "editor/editor_session.h"
#include "qvx_ilk_run.h"
#include "qvx_test_files.h"
#include "quorvex_util/util_file_faults.h"

namespace {

namespace fs = std::filesystem;
using qvx_test::Has;
using qvx_test::IlkResult;
using qvx_test::RunIlk;

// A snk kind without names beside the example's kinds would change the example; one of its own.
const char kNamelessCfg[] = R"(
module_array = { name = "quorvex_gui_stdilk" ident_array = { ident = "ilk_multi" } { ident = "ilk_snk" } }
root = { ident = "ilk_multi" param = { child_array = {
    ident = "ilk_snk"
    param = { desc = "Note" path_pat = "*.note" new_format = "text" new_chunk = { text = "hello" }
              node_ident = "node_generic" node_param = {} cond_array = }
} } }
)";

std::vector<std::string> In(const qvx_test::TempDir &dir, const std::string &cfg, std::vector<std::string> args) {
  args.insert(args.begin(), {"--config", cfg, "--root", dir.Path()});
  return args;
}

TEST(QvxIlkNew, NamesTheDocumentAfterItsFileOrAsToldAndKeepsTheKindChangeGuardOfName) {
  qvx_test::TempDir dir;
  fs::create_directories(fs::u8path(dir.Path("assets/levels")));
  fs::create_directories(fs::u8path(dir.Path("assets/textures")));
  ASSERT_TRUE(qvx_test::WriteFile(dir.Path("nameless.snk"), kNamelessCfg));
  const std::string example = qvx_test::kExampleCfg, nameless = dir.Path("nameless.snk");
  struct Case {
    const std::string &cfg;
    std::vector<std::string> args;  // after "new KIND"; the file first
    int status;
    const char *says;  // on the output (success) or the error stream
    const char *name;  // the document's name afterwards; null: no file, or no name
  };
  const Case cases[] = {
      {example, {"level", "assets/levels/lvl_harbour.level"}, 0, ": new Level, named \"lvl_harbour\"", "lvl_harbour"},
      {example, {"level", "assets/levels/lvl_a.level", "--name", "lvl_docks"}, 0, "named \"lvl_docks\"", "lvl_docks"},
      {example, {"mesh", "assets/big.crate.mesh"}, 0, "named \"big.crate\"", "big.crate"},
      // A name that a condition of the kind refuses: only --force makes it, and says so.
      {example, {"level", "assets/levels/harbour.level"}, 1,
       "Named \"harbour\", the new document would not be recognised as a \"Level\"", nullptr},
      {example, {"level", "assets/levels/harbour.level", "--force"}, 0, "named \"harbour\"", "harbour"},
      {example, {"level", "assets/levels/lvl_b.level", "--name", "docks"}, 1, "Named \"docks\"", nullptr},
      {example, {"level", "assets/levels/lvl_b.level", "--name", "docks", "--force"}, 0, "named \"docks\"", "docks"},
      // Kinds without names: the template as it is, and no --name.
      {nameless, {"note", "a.note"}, 0, "a.note: new Note\n", nullptr},
      {nameless, {"note", "b.note", "--name", "x"}, 1, "Documents of kind \"Note\" have no name", nullptr},
      {example, {"texture", "assets/textures/t.png"}, 0, "t.png: new Texture\n", nullptr},
      {example, {"texture", "assets/textures/u.png", "--name", "u"}, 1, "Documents of kind \"Texture\" have no name",
       nullptr},
      // A path where the editor would not know the document as the kind: decided before anything
      // is written, and made only with --force (then with a warning).
      {example, {"mesh", "assets/textures/m.png"}, 1,
       "m.png: error: Here the new document would be recognised as \"Texture\", not as \"Mesh\"", nullptr},
      {example, {"script", "assets/levels/s.txt"}, 1, "recognised as no kind, not as \"Script\"", nullptr},
      {example, {"mesh", "assets/textures/m.png", "--force"}, 0, "m.png: new Mesh, named \"m\"\n", "m"},
      // The name escaped as a report would show it.
      {example, {"level", "assets/levels/lvl_c.level", "--name", "lvl_\"q\"\tx"}, 0,
       "lvl_c.level: new Level, named \"lvl_\\\"q\\\"\\tx\"\n", nullptr},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = {"new"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const std::string path = dir.Path(c.args[1]);
    args[2] = path;
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + (c.args.size() > 2 ? " " + c.args[2] : std::string()));
    const IlkResult result = RunIlk(In(dir, c.cfg, args));
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_TRUE(Has(c.status == 0 ? result.out : result.err, c.says)) << result.out << result.err;
    EXPECT_EQ(qvx_test::FileExists(path), c.status == 0);
    if (c.name) {
      // Read as the document it is: some of these no kind claims any more.
      const IlkResult cat = RunIlk(In(dir, c.cfg, {"cat", path}));
      EXPECT_TRUE(Has(cat.out, "\nname = \"" + std::string(c.name) + "\"\n")) << cat.out << cat.err;
    }
  }
  // In text only the name changed: the template's layout stays, its name is gone.
  EXPECT_EQ(qvx_test::ReadFile(dir.Path("assets/levels/lvl_harbour.level")),
            "header = {\n    kind = \"level\"\n    version = 7\n}\nname = \"lvl_harbour\"\nspawn = 0.0 0.0 0.0\n"
            "sky = \"skies/noon.sky\"\n");
  EXPECT_EQ(qvx_test::ReadFile(dir.Path("a.note")), "text = \"hello\"\n");
  EXPECT_EQ(qvx_test::ReadFile(dir.Path("assets/textures/t.png")),
            qvx_test::ReadFile(qvx_test::kExample + "/res/templates/texture.png"));
  // Made under a name the kind refuses, the file says whose it is not.
  EXPECT_EQ(qvx_test::KindsOf(RunIlk(In(dir, example, {"detect", dir.Path("assets/levels/harbour.level")})).out)
                [dir.Path("assets/levels/harbour.level")],
            "-");
  // No scratch file stays beside the new ones, nor where nothing was made.
  EXPECT_EQ(qvx_test::ListNames(dir.Path("assets/levels")),
            "harbour.level lvl_a.level lvl_b.level lvl_c.level lvl_harbour.level");
  EXPECT_EQ(qvx_test::ListNames(dir.Path("assets/textures")), "m.png t.png");
  // Forced, the mesh is made and is what the editor will take it for, as it was told.
  EXPECT_EQ(qvx_test::KindsOf(RunIlk(In(dir, example, {"detect", dir.Path("assets/textures/m.png")})).out)
                [dir.Path("assets/textures/m.png")],
            "Texture");
  const IlkResult forced = RunIlk(In(dir, example, {"new", "--force", "mesh", dir.Path("assets/textures/m.png")}));
  EXPECT_TRUE(Has(forced.err, "warning: The new file is recognised as \"Texture\", not as \"Mesh\"")) << forced.err;
  // The name is stored as given; only the line that tells of it escapes it.
  EXPECT_EQ(RunIlk(In(dir, example, {"name", dir.Path("assets/levels/lvl_c.level")})).out, "lvl_\"q\"\tx\n");
  const IlkResult renamed =
      RunIlk(In(dir, example, {"name", dir.Path("assets/levels/lvl_c.level"), "lvl_back\\slash\nline"}));
  EXPECT_EQ(renamed.out, dir.Path("assets/levels/lvl_c.level") + ": name set to \"lvl_back\\\\slash\\nline\"\n")
      << renamed.err;
  const IlkResult same =
      RunIlk(In(dir, example, {"name", dir.Path("assets/levels/lvl_c.level"), "lvl_back\\slash\nline"}));
  EXPECT_EQ(same.out, dir.Path("assets/levels/lvl_c.level") +
                          ": the name is \"lvl_back\\\\slash\\nline\" already; nothing written\n");
}

TEST(QvxIlkNew, ParentsMakesMissingFoldersInsideTheRootOnlyAndAFailureTakesThemAway) {
  qvx_test::TempDir dir;
  const std::string cfg = qvx_test::kExampleCfg;
  const std::string deep = dir.Path("assets/new/levels/lvl_a.level");
  const IlkResult without = RunIlk(In(dir, cfg, {"new", "level", deep}));
  EXPECT_EQ(without.status, 1);
  EXPECT_TRUE(Has(without.err, "does not exist; give --parents to make it")) << without.err;
  EXPECT_FALSE(fs::exists(fs::u8path(dir.Path("assets"))));

  // Refused after the folders were made: they go again.
  const IlkResult refused = RunIlk(In(dir, cfg, {"new", "level", dir.Path("assets/new/levels/a.level"), "--parents"}));
  EXPECT_EQ(refused.status, 1) << refused.err;
  EXPECT_FALSE(fs::exists(fs::u8path(dir.Path("assets")))) << refused.err;

  const IlkResult made = RunIlk(In(dir, cfg, {"new", "level", deep, "--parents"}));
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(qvx_test::KindsOf(RunIlk(In(dir, cfg, {"detect", deep})).out)[deep], "Level");

#if !defined(_WIN32)
  // A folder reached through a link that leads out of the project is not where --parents makes any.
  qvx_test::TempDir outside;
  fs::create_directory_symlink(fs::u8path(outside.Path()), fs::u8path(dir.Path("out")));
  const IlkResult leaves = RunIlk(In(dir, cfg, {"new", "level", dir.Path("out/levels/lvl_b.level"), "--parents"}));
  EXPECT_EQ(leaves.status, 1);
  EXPECT_TRUE(Has(leaves.err, "--parents makes folders inside the project root")) << leaves.err;
  EXPECT_EQ(outside.ListNames(), "");
#endif
}

// What the final path holds at each point of the file layer that `new` passes, and the faults
// set once the kind's own save has its template on the disk (at its rename), so that they hit
// what `new` does after the kind has written.
struct Watch {
  std::string path;
  int renames = 0;
  int atRename = 0;  // the rename (counted from 1) at which then is set; 0 never
  qvx_CUtilFileFaults then;
  std::vector<std::string> seen;  // the final path's bytes wherever it held something
};

void WatchHook(qvx_EUtilFileFaultPoint point, void *context) {
  Watch &watch = *static_cast<Watch *>(context);
  if (qvx_test::FileExists(watch.path)) watch.seen.push_back(qvx_test::ReadFile(watch.path));
  if (point == qvx_UtilFileFaultRename && ++watch.renames == watch.atRename) {
    qvx_CUtilFileFaults faults = watch.then;
    faults.hook = WatchHook;
    faults.hookContext = context;
    qvx_UtilFileSetFaults(faults);
  }
}

// Runs `new kind watch.path` in a session of the example rooted at root, reporting to handler,
// with the hook watching every point of the file layer that it passes.
int NewWatched(const std::string &root, const char *kind, Watch &watch, qvx_CCliMsgHandler *handler) {
  qvx_CEditorSession session(handler);
  qvx_CEditorSessionOptions options;
  options.projectRoot = root;
  if (!session.Load(qvx_test::kExampleCfg, options)) return -1;
  const qvx_CCliProject project(session.GetProjectRoot());
  qvx_CCliContext ctx{qvx_test::kExampleCfg, &session, handler, false, 0.0, &project, false, false};
  qvx_CCliNewArgs args;
  args.kind = kind;
  args.path = watch.path;
  qvx_CUtilFileFaults faults;
  faults.hook = WatchHook;
  faults.hookContext = &watch;
  const qvx_CUtilFileFaultScope scope(faults);
  return qvx_CliNew(ctx, args);
}

TEST(QvxIlkNewInProcess, TheFinalPathNeverHoldsAnUnnamedDocument) {
  struct Case {
    const char *what;
    int atRename;
    qvx_CUtilFileFaults then;
  };
  qvx_CUtilFileFaults failRename, failRead, failWrite, failSync;
  failRename.failRename = true;
  failRead.failRead = true;
  failWrite.failWriteAt = 1;
  failSync.failSync = true;
  const Case cases[] = {
      {"no fault", 0, qvx_CUtilFileFaults()},
      {"the kind's own save fails", 1, failRename},
      {"the template does not read back", 1, failRead},
      {"the named document's first write fails", 1, failWrite},
      {"the named document's sync fails", 1, failSync},
      {"the named document's move fails", 2, failRename},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const bool fails = c.atRename > 0;
    qvx_test::TempDir dir;
    fs::create_directories(fs::u8path(dir.Path("assets/levels")));
    Watch watch;
    watch.path = dir.Path("assets/levels/lvl_harbour.level");
    watch.atRename = c.atRename;
    watch.then = c.then;
    {
      const qvx_CUtilPtr<qvx_CCliMsgHandler> handler(new qvx_CCliMsgHandler(nullptr));
      EXPECT_EQ(NewWatched(dir.Path(), "level", watch, handler.Get()), fails ? 1 : 0);
      // The failure is told, at the file the user named, with the reason.
      int told = 0;
      for (const auto &record : handler->GetRecords()) {
        const std::string report = record.msg.FormatReport(record.severity).GetStr();
        if (Has(report, watch.path) && Has(report, QVX_UTIL_FILE_FAULT_REASON)) ++told;
      }
      EXPECT_EQ(told, fails ? 1 : 0);
    }
    for (const std::string &bytes : watch.seen) EXPECT_TRUE(Has(bytes, "name = \"lvl_harbour\"")) << bytes;
    EXPECT_EQ(qvx_test::FileExists(watch.path), !fails);
    // Nothing else is left: no scratch file, no save's temporary file.
    EXPECT_EQ(qvx_test::ListNames(dir.Path("assets/levels")), fails ? "" : "lvl_harbour.level");
  }
}

// A path where the kind would not recognise its document is refused before anything is at it:
// at no point of the file layer that `new` passes does the path hold a file, not even for a
// moment to be detected and taken away again.
TEST(QvxIlkNewInProcess, ARefusedPathNeverHoldsAFile) {
  qvx_test::TempDir dir;
  fs::create_directories(fs::u8path(dir.Path("assets/textures")));
  Watch watch;
  watch.path = dir.Path("assets/textures/m.png");
  const qvx_CUtilPtr<qvx_CCliMsgHandler> handler(new qvx_CCliMsgHandler(nullptr));
  EXPECT_EQ(NewWatched(dir.Path(), "mesh", watch, handler.Get()), 1);
  EXPECT_EQ(handler->GetCntOf("tools/qvx-ilk/cli_new.path_not_recognised"), 1);
  EXPECT_GT(watch.renames, 0) << "the kind's template was written, at its scratch name";
  EXPECT_EQ(watch.seen.size(), 0u);
  EXPECT_EQ(qvx_test::ListNames(dir.Path("assets/textures")), "");
}

}  // namespace
