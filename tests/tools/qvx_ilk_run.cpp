/*
 * Runs the qvx-ilk program for the tests as a user's shell would, and takes its results apart.
 * RunIlk quotes the arguments into one command line, redirects the three standard streams to files
 * in a temporary folder, and returns the exit status with what those files hold. Lines and KindsOf
 * then split the output for comparison. The example project's paths and expected kinds are kept
 * here too, with helpers that copy its files to where a test may change them.
 */
#include "qvx_ilk_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "editor/editor_module.h"
#include "qvx_test_files.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <sys/wait.h>
#endif

namespace qvx_test {

namespace fs = std::filesystem;

// kExampleCfg is built from this string, so it must stay defined first: within one file, such
// objects are initialised in the order of their definitions.
const std::string kExample = QVX_EXAMPLE_DIR;
const std::string kExampleCfg = kExample + "/qvx-ilk.snk";

// The example's classification, in the order detect walks the tree.
const char kNoteCfg[] = R"(
module_array = { name = "quorvex_gui_stdilk" ident_array = { ident = "ilk_multi" } { ident = "ilk_path" } }
root = { ident = "ilk_multi" param = { child_array = {
    ident = "ilk_path"
    param = { desc = "Note" path_pat = "*.txt" node_ident = "node_generic" node_param = {} }
} } }
)";

// Paths are relative to the example folder, and "-" is what detect prints for a file no kind
// claims. kExampleFileCnt has to follow the number of rows: a row too many does not compile, and
// one too few leaves null pointers at the end.
const char *const kExampleKinds[kExampleFileCnt][2] = {
    {"assets/anims/idle.anim", "-"},  // its skeleton is not a .skel
    {"assets/anims/run.anim", "Animation"},
    {"assets/anims/walk.anim", "Animation"},  // binary
    {"assets/audio/ambient.bank", "Sound bank"},
    {"assets/audio/weapons.bank", "Sound bank"},  // binary
    {"assets/docs/README.md", "-"},
    {"assets/levels/backup/lvl_castle_old.level", "Level"},
    {"assets/levels/lvl_castle.level", "Level"},
    {"assets/levels/lvl_forest.level", "Level"},  // binary
    {"assets/levels/test_map.level", "-"},        // its name does not start with "lvl_"
    {"assets/loc/de.loc", "Localisation table"},
    {"assets/loc/en.loc", "Localisation table"},
    {"assets/loc/fr.loc", "Localisation table"},  // broken, but known by its folder alone
    {"assets/maps/arena.level", "-"},             // a level outside levels/
    {"assets/materials/blood.mat", "Decal material"},
    {"assets/materials/brick.mat", "Material"},
    {"assets/materials/glass.mat", "Material"},
    {"assets/materials/grass.mat", "Terrain material"},
    {"assets/materials/old.mat", "-"},       // shading is a number
    {"assets/materials/scorch.mat", "Material"},  // a decal without its projection
    {"assets/materials/swamp.mat", "Material"},   // a terrain with three layers
    {"assets/meshes/barrel.mesh", "Mesh"},
    {"assets/meshes/barrel.mesh.bak", "-"},
    {"assets/meshes/crate.mesh", "Mesh"},  // binary
    {"assets/meshes/skeleton.mesh", "-"},  // header/kind is "skeleton"
    {"assets/meshes/tree.mesh", "Mesh"},
    {"assets/meshes/wall.mesh", "-"},  // not a snk document
    {"assets/particles/fire.psys", "Particle system"},
    {"assets/particles/smoke.psys", "Particle system"},
    {"assets/particles/sparks.psys", "-"},  // duration is an int
    {"assets/scripts/ai/patrol.lua", "Script"},
    {"assets/scripts/door.lua", "Script"},
    {"assets/shaders/notes.md", "-"},
    {"assets/shaders/water.glsl", "Shader"},
    {"assets/sounds/door.wav", "Sound"},
    {"assets/sounds/music.ogg", "-"},
    {"assets/sounds/step.wav", "Sound"},
    {"assets/textures/brick.png", "Texture"},
    {"assets/textures/grass.png", "Texture"},
    {"assets/textures/logo.jpg", "-"},
    {"assets/textures/readme.txt", "-"},
    {"assets/ui/button.png", "-"},  // textures live under textures/
};


namespace {

#if defined(_WIN32)
std::wstring WideOf(const std::string &utf8) {
  // The first call only measures and the second fills the string. The size is passed, so no
  // terminating null is counted. Empty text measures 0 and skips the second call.
  const int len = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(len), L'\0');
  if (len > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], len);
  return wide;
}
#endif

}  // namespace

#if defined(_WIN32)
// As CommandLineToArgvW takes it apart: backslashes double before a quote, quotes escaped.
std::string Quoted(const std::string &arg) {
  std::string quoted = "\"";
  std::size_t slashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    // Backslashes are held back until the next character shows what they mean. Before a quote, n
    // of them become 2n + 1, so one backslash and a quote turn into three backslashes and a quote.
    // Before anything else they stay as they are.
    quoted.append(c == '"' ? 2 * slashes + 1 : slashes, '\\');
    slashes = 0;
    quoted += c;
  }
  return quoted.append(2 * slashes, '\\') + "\"";
}

std::string IlkProgram() { return qvx_EditorExeFolder() + "\\qvx-ilk.exe"; }
#else
std::string Quoted(const std::string &arg) {
  std::string quoted = "'";
  // The shell expands nothing between single quotes, so * and $ arrive unchanged. A single quote
  // ends the string, is added escaped, and opens it again: it's becomes 'it'\''s'.
  for (const char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string IlkProgram() { return qvx_EditorExeFolder() + "/qvx-ilk"; }
#endif

IlkResult RunIlk(const std::vector<std::string> &args, const RunOptions &options) {
  TempDir dir;
  std::string command = Quoted(IlkProgram());
  for (const std::string &arg : args) command += " " + Quoted(arg);
  // The input file is written even when empty, so a program that reads its input meets the end of
  // the file instead of waiting on the terminal.
  EXPECT_TRUE(WriteFile(dir.Path("in"), options.input));
  command += " <" + Quoted(dir.Path("in"));
  command += " >" + Quoted(options.outTo.empty() ? dir.Path("out") : options.outTo) + " 2>" + Quoted(dir.Path("err"));

  const fs::path before = fs::current_path();
  // The working directory belongs to the whole process, so it is put back after the run, and runs
  // must not overlap in threads. Relative paths in the arguments or in outTo are resolved from
  // here.
  if (!options.cwd.empty()) fs::current_path(fs::u8path(options.cwd));
#if defined(_WIN32)
  // cmd takes the outer quotes off a command line that starts with one.
  const int status = _wsystem(WideOf("\"" + command + "\"").c_str());
#else
  const int raw = std::system(command.c_str());
  // system returns a wait status, not the exit code, so the code is extracted. -1 stands for a
  // shell that did not exit normally and matches no status a test expects.
  const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
  fs::current_path(before);
  // The output comes from the temporary file even when outTo is set; a caller that sets outTo
  // reads that file itself.
  return IlkResult{status, ReadFile(dir.Path("out")), ReadFile(dir.Path("err"))};
}

IlkResult RunIlk(const std::vector<std::string> &args, const std::string &cwd) {
  RunOptions options;
  options.cwd = cwd;
  return RunIlk(args, options);
}

bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  // A final newline adds no empty line, so "a\nb\n" gives two lines, but blank lines in between
  // are kept and counted.
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::map<std::string, std::string> KindsOf(const std::string &out) {
  std::map<std::string, std::string> kinds;
  for (const std::string &line : Lines(out)) {
    const std::size_t tab = line.find('\t');
    // A line without a tab is kept whole as the key with a value no kind has, so malformed output
    // shows up in a comparison. If a path occurs twice, the later line wins.
    kinds[line.substr(0, tab)] = tab == std::string::npos ? std::string("<no tab>") : line.substr(tab + 1);
  }
  return kinds;
}

void Copy(const std::string &from, const std::string &to) {
  fs::create_directories(fs::u8path(to).parent_path());
  // A failed ASSERT leaves only this function. The calling test is marked failed but goes on.
  ASSERT_TRUE(WriteFile(to, ReadFile(from))) << to;
}

void CopyExample(const std::string &folder) {
  fs::create_directories(fs::u8path(folder));
  // This copies the contents of the example into the folder, not the example folder itself. A file
  // that already exists there makes the copy throw, as overwriting is not asked for.
  fs::copy(fs::u8path(kExample), fs::u8path(folder), fs::copy_options::recursive);
}

}  // namespace qvx_test
