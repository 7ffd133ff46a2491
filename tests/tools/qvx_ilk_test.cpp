// qvx-ilk's commands as a user runs them, on the shipped example and on small configurations and
// documents in temporary folders.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/editor_module.h"
#include "qvx_ilk_run.h"
#include "qvx_test_files.h"

#if !defined(_WIN32)
#  include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using namespace qvx_test;
using Result = qvx_test::IlkResult;

// Changes the first occurrence of from and leaves later ones alone. A missing from fails the test
// but returns the text unchanged, so the caller runs on with it. The check is EXPECT and not
// ASSERT because ASSERT returns without a value, which does not compile in a function that returns
// a string.
std::string Replaced(std::string text, const std::string &from, const std::string &to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The example's configuration, with the project root somewhere else.
std::vector<std::string> At(const std::string &root, std::vector<std::string> args) {
  // Options of the whole program go in front of the command, so {"detect", "x"} becomes --config
  // CFG --root ROOT detect x. Paths in a temporary folder are then judged by the example's kinds,
  // as if that folder were the project.
  args.insert(args.begin(), {"--config", kExampleCfg, "--root", root});
  return args;
}

// As At, but without --root, for commands that need the example's kinds and no other project
// folder. Tests that pass kExample as the working folder do without this helper.
std::vector<std::string> Example(std::vector<std::string> args) {
  args.insert(args.begin(), {"--config", kExampleCfg});
  return args;
}

// Compares the whole listing as one string, so the order of the files counts as well as their
// kinds. The counts in the summary must agree with kExampleFileCnt: 28 claimed and 14 unclaimed
// make 42. A file added to the example's assets changes the table, the constant and this text
// together.
TEST(QvxIlkDetect, ClassifiesTheWholeExample) {
  // No --config here: the working folder is the example, and the program finds the configuration
  // from there. The listing goes to standard output, the summary and the timing to standard error,
  // so each can be compared by itself.
  const Result text = RunIlk({"detect", "assets"}, kExample);
  ASSERT_EQ(text.status, 0) << text.err;
  std::string expected;
  for (const auto &entry : kExampleKinds) expected += std::string(entry[0]) + "\t" + entry[1] + "\n";
  EXPECT_EQ(text.out, expected);
  EXPECT_TRUE(Has(text.err, "42 files, 28 claimed, 14 unclaimed")) << text.err;
  EXPECT_TRUE(Has(text.err, "configuration loaded in")) << text.err;

  const Result json = RunIlk({"--json", "detect", "assets"}, kExample);
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json list = nlohmann::json::parse(json.out);
  // The sizes must be equal before the loop, since i also indexes kExampleKinds, which has no
  // bounds check.
  ASSERT_EQ(list.size(), std::size(kExampleKinds));
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string kind = kExampleKinds[i][1];
    EXPECT_EQ(list[i]["path"], kExampleKinds[i][0]);
    // "-" stands for an unclaimed file in the text form and in the table; in JSON the same file
    // has null for both fields.
    if (kind == "-") {
      EXPECT_TRUE(list[i]["ilk"].is_null() && list[i]["icon"].is_null()) << list[i];
    } else {
      EXPECT_EQ(list[i]["ilk"], kind);
      EXPECT_TRUE(list[i]["icon"].is_string()) << list[i];
    }
  }
  // The table holds no icons, so one row is checked by its value: index 21, the 22nd file in
  // walking order. It moves when a file is added to the example before it.
  EXPECT_EQ(list[21]["icon"], "icon_mesh");
}

// With --all the claiming kinds stand on one line, parted by tabs, and the winner comes first with
// a star. blood.mat is claimed by both "Decal material" and "Material", and the more special kind
// wins; swamp.mat has a single claim and is starred all the same. at() throws for a path that was
// not printed, which fails the test.
TEST(QvxIlkDetect, AllShowsEveryKindThatClaimsAFileAndMarksTheWinner) {
  const Result result = RunIlk({"detect", "--all", "assets/materials", "assets/textures/brick.png"}, kExample);
  ASSERT_EQ(result.status, 0) << result.err;
  const std::map<std::string, std::string> kinds = KindsOf(result.out);
  EXPECT_EQ(kinds.at("assets/materials/blood.mat"), "*Decal material\tMaterial");
  EXPECT_EQ(kinds.at("assets/materials/grass.mat"), "*Terrain material\tMaterial");
  EXPECT_EQ(kinds.at("assets/materials/swamp.mat"), "*Material");
  EXPECT_EQ(kinds.at("assets/materials/old.mat"), "-");
  EXPECT_EQ(kinds.at("assets/textures/brick.png"), "*Texture");

  const Result json = RunIlk({"--json", "detect", "--all", "assets/materials/blood.mat"}, kExample);
  ASSERT_EQ(json.status, 0) << json.err;
  // The JSON form has no star: the winner is the first element. Two bare strings in braces build
  // an array here; nlohmann::json builds an object only when every element is itself a pair that
  // starts with a string.
  EXPECT_EQ(nlohmann::json::parse(json.out)[0]["claims"], nlohmann::json({"Decal material", "Material"}));
}

// The bad path comes first on purpose of the check: the run must go on to assets/sounds and still
// end with status 1.
TEST(QvxIlkDetect, AMissingPathIsAnErrorAndTheOthersAreStillListed) {
  const Result result = RunIlk({"detect", "assets/nowhere", "assets/sounds"}, kExample);
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(Has(result.err, "assets/nowhere: error: There is no such file or folder.")) << result.err;
  EXPECT_EQ(KindsOf(result.out).at("assets/sounds/step.wav"), "Sound");
}

// One good mesh stands beside several that cannot be read, each for another cause. Detection must
// go past them: they are listed as "-", get a warning with the reason, and leave the exit status
// at 0. The commands name and cat, given one such file by itself, must fail instead.
TEST(QvxIlkDetect, AFileThatAKindCannotReadIsUnclaimedWithAWarning) {
  qvx_test::TempDir dir;
  const std::string meshes = dir.Path("assets/meshes");
  fs::create_directories(fs::u8path(meshes));
  Copy(kExample + "/assets/meshes/barrel.mesh", meshes + "/good.mesh");
  // The stray parenthesis is the 16th character of the second line, which gives the 2:16 expected
  // below. Changing this text moves that position, in the table of rows and in the check of name.
  ASSERT_TRUE(qvx_test::WriteFile(meshes + "/broken.mesh", "name = \"x\"\nbounds = 1 2 3 )\n"));
  {
    // One byte over the limit that holds for every read; sparse, so it costs no disk.
    std::ofstream big(fs::u8path(meshes + "/big.mesh"), std::ios::binary);
  }
  // 64 * 1024 * 1024 is 67108864, the limit that cat quotes at the end of this test, so the file
  // has 67108865 bytes. The block above closes the stream before the file is resized.
  fs::resize_file(fs::u8path(meshes + "/big.mesh"), 64u * 1024 * 1024 + 1);
  struct Row {
    std::string file;
    std::string says;
  };
  // Each text is looked for with "assets/meshes/" put in front. The number of rows is also the
  // expected count of files that could not be read, so a new unreadable file needs a row here.
  std::vector<Row> rows = {
      {"big.mesh", "big.mesh: warning: No kind claims this file, since it could not be read: "},
      {"broken.mesh", "broken.mesh:2:16: warning: No kind claims this file, since it could not be read: "},
  };
#if !defined(_WIN32)
  // The first argument is the link's target, and a relative target is resolved from the link's own
  // folder. The two links therefore point at each other, and opening either one ends in the
  // system's error for too many links.
  fs::create_symlink("loop_b.mesh", fs::u8path(meshes + "/loop_a.mesh"));
  fs::create_symlink("loop_a.mesh", fs::u8path(meshes + "/loop_b.mesh"));
  rows.push_back({"loop_a.mesh", "loop_a.mesh: warning: No kind claims this file, since it could not be read: "
                                 "Cannot open \"assets/meshes/loop_a.mesh\": Too many levels of symbolic links."});
  rows.push_back({"loop_b.mesh", "loop_b.mesh: warning: "});
  ASSERT_TRUE(qvx_test::WriteFile(meshes + "/locked.mesh", "name = \"x\"\n"));
  fs::permissions(fs::u8path(meshes + "/locked.mesh"), fs::perms::none);
  // Root reads it all the same (CI runs as root): the file then reads, and is merely unclaimed.
  const bool asRoot = geteuid() == 0;
  // The row must be left out for root, since the size of rows enters the expected summary.
  if (!asRoot) rows.push_back({"locked.mesh", "locked.mesh: warning: "});
  if (asRoot) std::printf("[ note ] running as root: the row of a file without read permission is left out\n");
  // Counts locked.mesh where it can be read: it is then unclaimed without being unreadable. As
  // root the summary says 5 unclaimed (4 could not be read), otherwise 5 unclaimed (5 could not be
  // read).
  const std::size_t readable = asRoot ? 1 : 0;
#else
  const std::size_t readable = 0;
#endif
  const Result result = RunIlk(At(dir.Path(), {"detect", "assets/meshes"}), dir.Path());
  EXPECT_EQ(result.status, 0) << result.err;
  for (const Row &row : rows) {
    // operator[] gives an empty string for a path that was not printed, so a file that is missing
    // from the listing fails here too and is not taken for an unclaimed one.
    EXPECT_EQ(KindsOf(result.out)["assets/meshes/" + row.file], "-") << row.file;
    EXPECT_TRUE(Has(result.err, "assets/meshes/" + row.says)) << row.file << " in:\n" << result.err;
  }
  EXPECT_EQ(KindsOf(result.out)["assets/meshes/good.mesh"], "Mesh");
  // On Windows the rows are 2 and readable is 0, so the text is "1 claimed, 2 unclaimed (2 could
  // not be read)". good.mesh is the one claimed file in every case.
  EXPECT_TRUE(Has(result.err, "files, 1 claimed, " + std::to_string(rows.size() + readable) + " unclaimed (" +
                                  std::to_string(rows.size()) + " could not be read)"))
      << result.err;

#if defined(_WIN32)
  // Typed with backslashes, the path reaches the module with '/', as the editor hands it over.
  const Result typed = RunIlk(At(dir.Path(), {"detect", "assets\\meshes\\big.mesh"}), dir.Path());
  // The message starts with the path as it was typed, while the reason inside it quotes the path
  // with forward slashes.
  EXPECT_TRUE(Has(typed.err, "assets\\meshes\\big.mesh: warning: ")) << typed.err;
  EXPECT_TRUE(Has(typed.err, "\"assets/meshes/big.mesh\" is larger than the limit")) << typed.err;
#endif

  // name and cat show the real error, where it is.
  const Result name = RunIlk(At(dir.Path(), {"name", "assets/meshes/broken.mesh"}), dir.Path());
  EXPECT_EQ(name.status, 1);
  EXPECT_TRUE(Has(name.err, "assets/meshes/broken.mesh:2:16: error: ")) << name.err;
  EXPECT_FALSE(Has(name.err, "No kind claims")) << name.err;
  const Result big = RunIlk(At(dir.Path(), {"cat", "assets/meshes/big.mesh"}), dir.Path());
  EXPECT_EQ(big.status, 1);
  EXPECT_TRUE(Has(big.err, "big.mesh\" is larger than the limit of 67108864 bytes.")) << big.err;
}

// The text form has a heading and one line for each kind, hence 14 lines for 13 kinds. A kind
// added to the example changes both counts, the list of names and the indexes used below.
TEST(QvxIlkList, ListsEveryKindWithWhatItCreates) {
  const Result text = RunIlk(Example({"list"}));
  ASSERT_EQ(text.status, 0) << text.err;
  const std::vector<std::string> lines = Lines(text.out);
  ASSERT_EQ(lines.size(), 14u) << text.out;
  // rfind with position 0 tests for a prefix without searching the rest of the line.
  // "localisation-table" has 18 characters and two spaces after it, so the second column starts at
  // the same place as KIND in the heading.
  EXPECT_EQ(lines[0].rfind("NAME                KIND  ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[13].rfind("localisation-table  Localisation table  ", 0), 0u) << lines[13];

  const Result json = RunIlk(Example({"--json", "list"}));
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json list = nlohmann::json::parse(json.out);
  ASSERT_EQ(list.size(), 13u);
  std::vector<std::string> descs;
  for (const nlohmann::json &kind : list) descs.push_back(kind["ilk"]);
  // The order is part of the check. "Decal material" and "Terrain material" stand before
  // "Material", the order in which detect --all shows their claims, with the first one winning.
  EXPECT_EQ(descs, (std::vector<std::string>{"Texture", "Sound", "Script", "Shader", "Mesh", "Animation",
                                             "Decal material", "Terrain material", "Material", "Level",
                                             "Particle system", "Sound bank", "Localisation table"}));
  // Compares the whole object, so a field added to the JSON form fails here as well as a changed
  // value. The order of the fields does not matter.
  EXPECT_EQ(list[0], nlohmann::json({{"name", "texture"},
                                     {"ilk", "Texture"},
                                     {"icon", "icon_texture"},
                                     {"new_name", "new_texture.png"},
                                     {"new_file", true},
                                     {"new_chunk", false}}));
  EXPECT_EQ(list[12]["name"], "localisation-table");
  EXPECT_EQ(list[4]["new_chunk"], true);
}

// A round trip: new writes a document, and detect, run as a separate process, must give it the
// kind it was made for. The three kinds differ in what they start from: a file copied as it is for
// the texture, and documents of fields for the other two.
TEST(QvxIlkNew, CreatesDocumentsThatDetectionRecognises) {
  qvx_test::TempDir dir;
  const std::string texture = dir.Path("assets/textures/wall.png");
  fs::create_directories(fs::u8path(dir.Path("assets/textures")));
  struct Case {
    const char *kind;
    std::string path;
  };
  const Case cases[] = {{"Texture", texture}, {"Material", dir.Path("rock.mat")}, {"Mesh", dir.Path("box.mesh")}};
  for (const Case &c : cases) {
    const Result result = RunIlk(At(dir.Path(), {"new", c.kind, c.path}));
    EXPECT_EQ(result.status, 0) << c.kind << ": " << result.err;
    EXPECT_EQ(result.err, "") << c.kind;
    const Result detect = RunIlk(At(dir.Path(), {"detect", c.path}));
    // detect prints a path as it was given, so the full path passed to it is also the key in the
    // map.
    EXPECT_EQ(KindsOf(detect.out)[c.path], c.kind) << detect.err;
  }
  // The texture must equal its template byte for byte. The mesh below cannot be compared in that
  // way, because its name is taken from the new file: box.mesh gets the name "box".
  EXPECT_EQ(qvx_test::ReadFile(texture), qvx_test::ReadFile(kExample + "/res/templates/texture.png"));
  EXPECT_TRUE(Has(qvx_test::ReadFile(dir.Path("rock.mat")), "\"opaque\""));
  const Result mesh = RunIlk(At(dir.Path(), {"cat", dir.Path("box.mesh")}));
  EXPECT_TRUE(Has(mesh.out, "name = \"box\"")) << "named after its file: " << mesh.out << mesh.err;
  EXPECT_FALSE(Has(qvx_test::ReadFile(dir.Path("box.mesh")), "new_mesh =")) << "the mesh template is binary";
}

// The old content shows what happened: it must survive the refusal to the last byte, and be gone
// after --force. The option is accepted behind the command's own arguments.
TEST(QvxIlkNew, RefusesAnExistingFileUnlessForced) {
  qvx_test::TempDir dir;
  const std::string path = dir.Path("rock.mat");
  ASSERT_TRUE(qvx_test::WriteFile(path, "keep me\n"));
  const Result refused = RunIlk(At(dir.Path(), {"new", "Material", path}));
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(Has(refused.err, "rock.mat: error: The file exists already")) << refused.err;
  EXPECT_EQ(qvx_test::ReadFile(path), "keep me\n");

  const Result forced = RunIlk(At(dir.Path(), {"new", "Material", path, "--force"}));
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_TRUE(Has(qvx_test::ReadFile(path), "\"opaque\""));
}

// Two different refusals: "Meshes" is no kind of the example, and "Note" is a kind of its own
// small configuration but has nothing to create a file from. Neither may leave a file behind.
TEST(QvxIlkNew, NamesTheKindsWhenTheKindIsUnknownOrCreatesNothing) {
  qvx_test::TempDir dir;
  ASSERT_TRUE(qvx_test::WriteFile(dir.Path("cfg.snk"), kNoteCfg));
  const Result unknown = RunIlk(At(dir.Path(), {"new", "Meshes", dir.Path("x.mesh")}));
  EXPECT_EQ(unknown.status, 1);
  EXPECT_TRUE(Has(unknown.err, "No kind is called \"Meshes\"")) << unknown.err;
  // The closing quote matters: "Mesh" with both quotes does not occur within "Meshes", so this
  // text can only come from the list of known kinds.
  EXPECT_TRUE(Has(unknown.err, "\"Mesh\"")) << unknown.err;

  const Result nothing = RunIlk({"--config", dir.Path("cfg.snk"), "new", "Note", dir.Path("a.txt")});
  EXPECT_EQ(nothing.status, 1);
  EXPECT_TRUE(Has(nothing.err, "Kind \"Note\" creates no new files")) << nothing.err;
  EXPECT_FALSE(qvx_test::FileExists(dir.Path("a.txt")));
  EXPECT_FALSE(qvx_test::FileExists(dir.Path("x.mesh")));
}

// barrel.mesh is a text document and crate.mesh a binary one, and both print their name in the
// same way. For en.loc the name comes from the field language, so which field holds it depends on
// the kind.
TEST(QvxIlkName, PrintsTheNameOfTextAndBinaryDocuments) {
  const struct {
    const char *file;
    const char *name;
  } cases[] = {
      {"assets/meshes/barrel.mesh", "barrel"}, {"assets/meshes/crate.mesh", "crate"}, {"assets/loc/en.loc", "en"}};
  for (const auto &c : cases) {
    const Result result = RunIlk({"name", c.file}, kExample);
    EXPECT_EQ(result.status, 0) << c.file << ": " << result.err;
    EXPECT_EQ(result.out, std::string(c.name) + "\n") << c.file;
  }
}

TEST(QvxIlkName, SettingANameKeepsCommentsAndLayout) {
  qvx_test::TempDir dir;
  Copy(kExample + "/assets/meshes/barrel.mesh", dir.Path("barrel.mesh"));
  // A byte order mark shifts the first line's columns; line ends stay as they were.
  ASSERT_TRUE(qvx_test::WriteFile(dir.Path("bom.mesh"),
                                  "\xEF\xBB\xBFname = \"barrel\" # first\r\nheader = { kind = \"mesh\" version = 3 }\r\n"
                                  "bounds = 0.0 0.0 0.0 1.0 1.0 1.0\r\n"));
  // Both files hold the name in quotes on a line with other things to keep. The new name has
  // quotes itself, so it must pass through the shell unharmed, be escaped in the file and be
  // printed without the escapes.
  for (const char *file : {"barrel.mesh", "bom.mesh"}) {
    const std::string path = dir.Path(file);
    const std::string before = qvx_test::ReadFile(path);
    const Result result = RunIlk(At(dir.Path(), {"name", path, "big \"barrel\""}));
    ASSERT_EQ(result.status, 0) << result.err;
    // The expected file is the old one with one value exchanged, so a changed comment, space, byte
    // order mark or line end fails the comparison. In the file the value reads "big \"barrel\"".
    EXPECT_EQ(qvx_test::ReadFile(path), Replaced(before, "\"barrel\"", "\"big \\\"barrel\\\"\""));
    EXPECT_EQ(RunIlk(At(dir.Path(), {"name", path})).out, "big \"barrel\"\n");
  }
}

TEST(QvxIlkName, SettingANameWritesABinaryDocumentInBinaryAndInsertsAMissingFieldInTheText) {
  qvx_test::TempDir dir;
  const std::string binary = dir.Path("crate.mesh");
  Copy(kExample + "/assets/meshes/crate.mesh", binary);
  // The first four bytes tell that the document is still binary after the change. The new name is
  // longer than the old one, so the value cannot simply be overwritten in its place.
  const std::string magic = qvx_test::ReadFile(binary).substr(0, 4);
  ASSERT_EQ(RunIlk(At(dir.Path(), {"name", binary, "big_crate"})).status, 0);
  EXPECT_EQ(qvx_test::ReadFile(binary).substr(0, 4), magic);
  EXPECT_EQ(RunIlk(At(dir.Path(), {"name", binary})).out, "big_crate\n");
  EXPECT_EQ(KindsOf(RunIlk(At(dir.Path(), {"detect", binary})).out)[binary], "Mesh");

  // The name field is made where it was missing, in a line of its own: the rest stays.
  const std::string table = dir.Path("assets/loc/xx.loc");
  fs::create_directories(fs::u8path(dir.Path("assets/loc")));
  ASSERT_TRUE(qvx_test::WriteFile(table, "# no language yet\nentries = { key = \"a\" text = \"b\" }\n"));
  ASSERT_EQ(RunIlk(At(dir.Path(), {"name", table, "it"})).status, 0);
  EXPECT_EQ(RunIlk(At(dir.Path(), {"name", table})).out, "it\n");
  // The new field goes behind the existing ones, under the name that this kind uses for it,
  // language. The comment and the entries before it stay byte for byte.
  EXPECT_EQ(qvx_test::ReadFile(table), "# no language yet\nentries = { key = \"a\" text = \"b\" }\nlanguage = \"it\"\n");
}

// The file keeps its path throughout, so it is the name inside the document that decides here:
// with "castle" in it, no kind claims the file. The command must find that out before it writes,
// as the refused run leaves the old bytes, and the forced run then shows that the warning was
// true.
TEST(QvxIlkName, RefusesANameThatLosesTheKindUnlessForced) {
  qvx_test::TempDir dir;
  const std::string path = dir.Path("assets/levels/lvl_castle.level");
  Copy(kExample + "/assets/levels/lvl_castle.level", path);
  const std::string before = qvx_test::ReadFile(path);
  const Result refused = RunIlk(At(dir.Path(), {"name", path, "castle"}));
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(Has(refused.err, "would no longer be recognised as a \"Level\"")) << refused.err;
  EXPECT_EQ(qvx_test::ReadFile(path), before);

  const Result forced = RunIlk(At(dir.Path(), {"name", path, "castle", "--force"}));
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(KindsOf(RunIlk(At(dir.Path(), {"detect", path})).out)[path], "-");
}

// These cases run in the source tree itself and not on a copy, so a command that wrote in spite of
// its error would change the example. fr.loc, the document that one case tries to rename, is
// therefore compared with its earlier bytes at the end.
TEST(QvxIlkName, RefusesWhatItCannotName) {
  const struct {
    std::vector<std::string> args;
    const char *says;
  } cases[] = {
      {{"name", "assets/loc/fr.loc", "fr_FR"}, "assets/loc/fr.loc: error: The document does not read without errors"},
      {{"name", "assets/loc/fr.loc"}, "assets/loc/fr.loc: error: The document does not read without errors"},
      {{"name", "assets/textures/readme.txt"}, "No kind claims this file"},
      {{"name", "assets/textures/brick.png", "x"}, "Documents of kind \"Texture\" have no name."},
      {{"name", "assets/nothing.mesh"}, "assets/nothing.mesh: error: There is no such file."},
  };
  const std::string broken = qvx_test::ReadFile(kExample + "/assets/loc/fr.loc");
  for (const auto &c : cases) {
    const Result result = RunIlk(c.args, kExample);
    EXPECT_EQ(result.status, 1) << c.says;
    EXPECT_TRUE(Has(result.err, c.says)) << result.err;
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(qvx_test::ReadFile(kExample + "/assets/loc/fr.loc"), broken);
}

TEST(QvxIlkCheck, TheExampleIsClean) {
  // The count of 13 is the same as in the test of list. The line end in the expected text makes
  // sure that nothing follows the counts.
  const Result result = RunIlk(Example({"check"}));
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_TRUE(Has(result.out, "qvx-ilk.snk: 13 kinds, 0 errors, 0 warnings\n")) << result.out;
}

// Both kinds take *.prop and compare the field kind. The pattern "prop*" of the first also matches
// "prop_light", the value that a new document of the second gets, so the first claims it and "Prop
// light" never sees its own new files. This is a warning: the configuration still works, and the
// status stays 0.
TEST(QvxIlkCheck, FindsAKindShadowedByAnEarlierSibling) {
  qvx_test::TempDir dir;
  ASSERT_TRUE(qvx_test::WriteFile(dir.Path("cfg.snk"), R"(module_array = {
    name = "quorvex_gui_stdilk"
    ident_array = { ident = "ilk_multi" } { ident = "ilk_snk" }
}
root = { ident = "ilk_multi" param = { child_array = {
    ident = "ilk_snk"
    param = {
        desc = "Prop"
        path_pat = "*.prop"
        new_chunk = { kind = "prop" }
        cond_array = { field_path = "kind" str_cond_pat = "prop*" }
    }
} {
    ident = "ilk_snk"
    param = {
        desc = "Prop light"
        icon = "icon_light"
        path_pat = "*.prop"
        new_chunk = { kind = "prop_light" }
        cond_array = { field_path = "kind" str_cond_pat = "prop_light" }
    }
} } }
)"));
  const Result result = RunIlk({"--config", dir.Path("cfg.snk"), "check"});
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_TRUE(Has(result.out, "cfg.snk:17:16: warning: A new document of kind \"Prop light\" is recognised as kind "
                              "\"Prop\", which comes first"))
      << result.out;
  // The other warning: "icon_light" is not among the resources (there are none).
  EXPECT_TRUE(Has(result.out, "2 kinds, 0 errors, 2 warnings\n")) << result.out;
}

TEST(QvxIlkCheck, PrintsConfigurationFaultsInTheCompilerForm) {
  qvx_test::TempDir dir;
  ASSERT_TRUE(qvx_test::WriteFile(dir.Path("cfg.snk"), R"(module_array = {
    name = "quorvex_gui_stdilk"
    ident_array = { ident = "ilk_multi" } { ident = "ilk_path" }
}
root = { ident = "ilk_multi" param = { child_array = {
    ident = "ilk_path"
    param = { desc = "Note" path_pat = "*.txt" node_ident = "node_generic" colour = "red" }
} } }
)"));
  const Result result = RunIlk({"--config", dir.Path("cfg.snk"), "check"});
  EXPECT_EQ(result.status, 1);
  // A field that is missing has no place of its own, so the error stands at the brace that opens
  // param, column 13. The unknown field is reported where its name begins, column 76.
  EXPECT_TRUE(Has(result.out, "cfg.snk:7:13: error: ")) << result.out;    // node_param is missing
  EXPECT_TRUE(Has(result.out, "cfg.snk:7:76: warning: ")) << result.out;  // colour is unknown
  // A count of one takes the singular, unlike "0 errors" and "2 warnings" in the tests above.
  EXPECT_TRUE(Has(result.out, "1 kind, 1 error, 1 warning\n")) << result.out;
  // Any other command refuses to work on it.
  const Result list = RunIlk({"--config", dir.Path("cfg.snk"), "list"});
  // check prints the faults on standard output, since they are its result. For list they are
  // errors, so its standard output stays empty.
  EXPECT_EQ(list.status, 1);
  EXPECT_EQ(list.out, "");
  EXPECT_TRUE(Has(list.err, "has errors; nothing was done")) << list.err;
}

// Detection reads documents silently, so a malformed condition changes its kind without a word;
// check tells of each, at its value, and its closing count is that of the lines it printed (a
// malformed pattern that several kinds' checks reach is printed once).
TEST(QvxIlkCheck, ReportsMalformedConditionsPathPatternsAndUnsuppliedIdentsWithACountThatMatches) {
  qvx_test::TempDir dir;
  ASSERT_TRUE(qvx_test::WriteFile(dir.Path("cfg.snk"), R"(module_array = {
    name = "quorvex_gui_stdilk"
    ident_array = { ident = "ilk_multi" } { ident = "ilk_snk" } { ident = "ilk_path" } { ident = "ilk_nonesuch" }
}
root = { ident = "ilk_multi" param = { child_array = {
    ident = "ilk_snk"
    param = {
        desc = "Mesh"
        new_chunk = { kind = "mesh" }
        cond_array = { field_path = "kind" str_cond_pat = "[x" }
                     { field_path = "lods[0]/file[0]" int_cnt = 0 }
                     { field_path = "a//b" int_cnt = 1 }
    }
} {
    ident = "ilk_multi"
    param = { child_array = {
        ident = "ilk_snk"
        param = { desc = "Level" name_field_path = "name[0]" new_chunk = { kind = "level" } cond_array = { field_path = "kind" } }
    } }
} {
    ident = "ilk_path"
    param = { desc = "Note" path_pat = "*.[tx" node_ident = "node_generic" node_param = {} }
} {
    ident = "ilk_snk"
    param = { desc = "Prop" name_field_path = "meta[1]/name" new_chunk = { kind = "prop" } cond_array = { field_path = "kind" } }
} } }
)"));
  const Result result = RunIlk({"--config", dir.Path("cfg.snk"), "check"});
  EXPECT_EQ(result.status, 1);
  // The first text of each pair holds the place and the fault, the second the consequence and the
  // rule's name. A malformed path finds nothing, so the condition int_cnt = 0 holds for every
  // document and int_cnt = 1 for none, and the two messages differ in this. The positions count
  // from the first line of the raw string, so a line added there moves those after it.
  const char *const expected[][2] = {
      {"cfg.snk:3:98: warning: The module \"quorvex_gui_stdilk\" does not supply \"ilk_nonesuch\"",
       "[tools/qvx-ilk/cli_check_lint.ident_not_supplied]"},
      {"cfg.snk:10:59: error: The wildcard pattern \"[x\" is malformed",
       "fails for every document, and the kind \"Mesh\" claims none. [tools/qvx-ilk/cli_check_lint.bad_cond_pattern]"},
      {"cfg.snk:11:37: error: The field path \"lods[0]/file[0]\" is malformed",
       "and so holds for every one. [tools/qvx-ilk/cli_check_lint.bad_field_path]"},
      {"cfg.snk:12:37: error: The field path \"a//b\" is malformed",
       "and so fails for every one: the kind \"Mesh\" claims none. [tools/qvx-ilk/cli_check_lint.bad_field_path]"},
      {"cfg.snk:18:52: error: The field path \"name[0]\" is malformed",
       "No document of the kind \"Level\" has a name that can be read or set: reading one, renaming one and naming a "
       "new one fail with this error. [tools/qvx-ilk/cli_check_lint.bad_name_field_path]"},
      {"cfg.snk:22:40: error: The wildcard pattern \"*.[tx\" is malformed",
       "the kind \"Note\" claims no file. [tools/qvx-ilk/cli_check_lint.bad_path_pattern]"},
  };
  int errors = 0, warnings = 0;
  for (const std::string &line : Lines(result.out)) {
    errors += Has(line, ": error: ") ? 1 : 0;
    warnings += Has(line, ": warning: ") ? 1 : 0;
  }
  for (const auto &line : expected) {
    const std::size_t at = result.out.find(line[0]);
    const std::size_t end = result.out.find('\n', at);
    ASSERT_NE(at, std::string::npos) << line[0] << "\n" << result.out;
    // Cuts out the one line that starts at the match, so the consequence must stand on the same
    // line as its place and cannot be borrowed from another fault's message.
    EXPECT_TRUE(Has(result.out.substr(at, end - at), line[1])) << result.out.substr(at, end - at);
  }
  // At least 5 and not exactly 5: the table holds five errors, but loading may report more, such
  // as a new chunk that fails its kind's own condition.
  EXPECT_GE(errors, 5);
  // A well-formed path with an index is no fault.
  EXPECT_FALSE(Has(result.out, "meta[1]/name")) << result.out;
  // The totals are taken from the printed lines, so a fault that is counted but not printed, or
  // printed twice and counted once, fails here. The four kinds are Mesh, Level, Note and Prop; the
  // two ilk_multi groups do not count.
  EXPECT_TRUE(Has(result.out, "4 kinds, " + std::to_string(errors) + " errors, " + std::to_string(warnings) +
                                  " warnings\n"))
      << result.out;
}

// What check reports as an error about a value, every other command reports too, at that value,
// once, and then stops before it decides or writes a file; check's warnings stay check's.
TEST(QvxIlkCommands, StopAtAMalformedPatternOrFieldPathOfTheConfiguration) {
  qvx_test::TempDir dir;
  CopyExample(dir.Path());
  const std::string example = ReadFile(dir.Path("qvx-ilk.snk"));
  // Each fault is put into a copy of the shipped configuration, at the first place where from
  // occurs. The replacement stays within one line and behind the start of the value, so the
  // positions are those of the shipped file: lines added or removed there must be followed here.
  // "bounds[01]" shows that a leading zero makes an index malformed.
  const struct {
    const char *from;
    const char *to;
    const char *at;  // where check locates the fault
  } faults[] = {
      {"path_pat = \"*.lua\"", "path_pat = \"[*.lua\"", "bad.snk:46:20: error: The wildcard pattern \"[*.lua\""},
      {"name_field_path = \"name\"", "name_field_path = \"a//b\"", "bad.snk:71:27: error: The field path \"a//b\""},
      {"str_cond_pat = \"mesh\"", "str_cond_pat = \"[mesh\"", "bad.snk:86:28: error: The wildcard pattern \"[mesh\""},
      {"field_path = \"bounds\"", "field_path = \"bounds[01]\"", "bad.snk:91:26: error: The field path \"bounds[01]\""},
  };
  // Covers the five commands other than check, with detect in several forms. The two new commands
  // name files that do not exist, so that a file written in spite of the error can be seen
  // afterwards.
  const std::vector<std::string> commands[] = {
      {"detect", "assets"},
      {"--json", "detect", "assets"},
      {"detect", "-j", "4", "assets"},
      {"list"},
      {"name", "assets/meshes/crate.mesh"},
      {"new", "script", "assets/scripts/made.lua"},
      {"new", "mesh", "assets/meshes/made.mesh"},
      {"cat", "assets/meshes/crate.mesh"},
  };
  for (const auto &fault : faults) {
    ASSERT_TRUE(WriteFile(dir.Path("bad.snk"), Replaced(example, fault.from, fault.to)));
    const Result check = RunIlk({"--config", "bad.snk", "check"}, dir.Path());
    EXPECT_TRUE(Has(check.out, fault.at)) << check.out;
    // args is a copy, because the options are put in front of it for every fault and the table
    // must stay as it is.
    for (std::vector<std::string> args : commands) {
      args.insert(args.begin(), {"--config", "bad.snk"});
      const Result result = RunIlk(args, dir.Path());
      std::string what = fault.to;
      for (const std::string &arg : args) what += " " + arg;
      EXPECT_EQ(result.status, 1) << what;
      EXPECT_EQ(result.out, "") << what;
      // A condition that the kind's new chunk fails is the load's error too, told first.
      const std::vector<std::string> lines = Lines(result.err);
      // Needed before the next line: size() - 2 is unsigned and would wrap round to a huge index
      // with fewer than two lines.
      ASSERT_GE(lines.size(), 2u) << what << "\n" << result.err;
      // The fault must be the last thing told before the closing line. Counting from the end keeps
      // the check valid when the load's own errors come first.
      EXPECT_TRUE(Has(lines[lines.size() - 2], fault.at)) << what << "\n" << result.err;
      EXPECT_EQ(lines.back(), "qvx-ilk: the configuration bad.snk has errors; nothing was done") << what;
    }
    EXPECT_FALSE(FileExists(dir.Path("assets/scripts/made.lua")));
    EXPECT_FALSE(FileExists(dir.Path("assets/meshes/made.mesh")));
  }
  // A warning of check's (an ident that the module does not supply) stops nothing and is not told.
  ASSERT_TRUE(WriteFile(dir.Path("warned.snk"),
                        Replaced(example, "{ ident = \"ilk_snk\" }", "{ ident = \"ilk_snk\" } { ident = \"ilk_nonesuch\" }")));
  EXPECT_TRUE(Has(RunIlk({"--config", "warned.snk", "check"}, dir.Path()).out, "ilk_nonesuch"));
  // --quiet is needed for the empty standard error, since detect otherwise prints its summary
  // there. Whatever is left would then be a warning that belongs to check.
  const Result warned = RunIlk({"--config", "warned.snk", "--quiet", "detect", "assets/textures"}, dir.Path());
  EXPECT_EQ(warned.status, 0) << warned.err;
  EXPECT_EQ(warned.err, "");
  EXPECT_EQ(Lines(warned.out).size(), 4u) << warned.out;
}

// crate.mesh is binary and cat prints it as text by default. Written with --to binary it must give
// the original bytes again, and the copy must print the same text, so nothing is lost either way.
TEST(QvxIlkCat, PrintsAndConvertsDocuments) {
  qvx_test::TempDir dir;
  const Result text = RunIlk({"cat", "assets/meshes/crate.mesh"}, kExample);
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_TRUE(Has(text.out, "name = \"crate\"\n")) << text.out;

  const std::string binary = dir.Path("crate.mesh");
  ASSERT_EQ(RunIlk(Example({"cat", "--to", "binary", "-o", binary, kExample + "/assets/meshes/crate.mesh"})).status, 0);
  EXPECT_EQ(qvx_test::ReadFile(binary), qvx_test::ReadFile(kExample + "/assets/meshes/crate.mesh"));
  EXPECT_EQ(RunIlk(At(dir.Path(), {"cat", binary})).out, text.out);

  // The target still holds the crate from above. The refused run must leave it alone, which the
  // next cat shows by printing the crate's text; with --force the tree takes its place.
  const Result refused = RunIlk(Example({"cat", "-o", binary, kExample + "/assets/meshes/tree.mesh"}));
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(Has(refused.err, "crate.mesh: error: The file exists already")) << refused.err;
  EXPECT_EQ(RunIlk(At(dir.Path(), {"cat", binary})).out, text.out);
  EXPECT_EQ(RunIlk(Example({"cat", "-o", binary, "--force", kExample + "/assets/meshes/tree.mesh"})).status, 0);
  EXPECT_TRUE(Has(qvx_test::ReadFile(binary), "\"oak_tree\""));
}

// The error is on the third line, so there are lines before it that could have been printed. The
// output must be empty all the same, so that a program reading it never gets half a document.
TEST(QvxIlkCat, ABrokenDocumentGivesNoOutput) {
  const Result result = RunIlk({"cat", "assets/loc/fr.loc"}, kExample);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(Has(result.err, "assets/loc/fr.loc:3:")) << result.err;
}

TEST(QvxIlkBadInput, NamesTheFileAndTheReason) {
  qvx_test::TempDir dir;
  ASSERT_TRUE(qvx_test::WriteFile(dir.Path("text.so"), "not a library\n"));
  // A real library of the program, which loads but lacks the entry point. It tells the error for a
  // missing export apart from that for text.so, which cannot be loaded at all.
  std::string noEntrance = qvx_EditorExeFolder() + "/" + qvx_EditorModuleFileName("quorvex_sys");
  for (char &c : noEntrance)
    if (c == '\\') c = '/';  // a backslash starts an escape in a snk string
  // Writes a configuration whose module is the given path and returns its file name. Both calls
  // happen while the table below is built, so a.snk and b.snk exist before the first command runs.
  // A relative path such as "text.so" is found beside the configuration, not in the working
  // folder.
  const auto moduleCfg = [&](const std::string &name, const std::string &path) {
    const std::string cfg = dir.Path(name);
    EXPECT_TRUE(qvx_test::WriteFile(cfg, "module_array = { path = \"" + path +
                                             "\" ident_array = { ident = \"ilk_multi\" } }\n"
                                             "root = { ident = \"ilk_multi\" param = { child_array = } }\n"));
    return cfg;
  };
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> says;
  } cases[] = {
      {{"--config", dir.Path("none.snk"), "list"}, {"none.snk", "error"}},
      {{"--config", moduleCfg("a.snk", "text.so"), "list"}, {"a.snk:1:", "text.so: cannot load the module: "}},
      {{"--config", moduleCfg("b.snk", noEntrance), "list"}, {"b.snk:1:", "exports no Quorvex_Module_Entrance"}},
      {Example({"--module", dir.Path("text.so"), "list"}), {"qvx-ilk.snk:", "text.so: cannot load the module: "}},
      {Example({"cat", "-o", dir.Path("no/such/folder/x.mesh"), kExample + "/assets/meshes/tree.mesh"}),
       {"x.mesh", "error"}},
  };
  for (const auto &c : cases) {
    const Result result = RunIlk(c.args);
    // args[1] is the value of --config in every case and serves to label a failure.
    EXPECT_EQ(result.status, 1) << c.args[1];
    EXPECT_EQ(result.out, "") << c.args[1];
    for (const std::string &part : c.says) EXPECT_TRUE(Has(result.err, part)) << part << " in:\n" << result.err;
  }
  // No command may leave anything behind: none.snk is not created by being asked for, and cat
  // makes neither the missing folders nor a part of x.mesh.
  EXPECT_EQ(dir.ListNames(), "a.snk b.snk text.so");
}

// Status 2 is kept for a wrong command line, while the failures in the tests above give 1. The
// cases are no command, a missing path, an unknown command, an unknown option, an unknown value
// for --to, and new without its second argument. None of them names a configuration, so the usage
// error must come before any complaint about that.
TEST(QvxIlkUsage, AWrongCommandLinePrintsTheUsageAndExitsWith2) {
  const std::vector<std::string> cases[] = {
      {}, {"detect"}, {"frobnicate"}, {"list", "--colour"}, {"cat", "--to", "xml", "x.mesh"}, {"new", "Mesh"}};
  for (const std::vector<std::string> &args : cases) {
    const Result result = RunIlk(args);
    EXPECT_EQ(result.status, 2) << (args.empty() ? "" : args[0]);
    EXPECT_TRUE(Has(result.err, "Usage: qvx-ilk")) << result.err;
    EXPECT_EQ(result.out, "");
  }
  const Result unknown = RunIlk({"frobnicate", "x"});
  EXPECT_TRUE(Has(unknown.err, "Unknown command \"frobnicate\": expected detect, list")) << unknown.err;
  for (const char *command : {"detect", "list", "new", "name", "check", "cat"}) {
    // Asked for, the usage is a result: it goes to standard output with status 0, where a wrong
    // command line sends it to standard error. It must also be printed without the arguments that
    // the command otherwise requires.
    const Result help = RunIlk({command, "--help"});
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_TRUE(Has(help.out, std::string("Usage: qvx-ilk ") + command)) << help.out;
  }
  const Result help = RunIlk({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(Has(help.out, "Exit status")) << help.out;
}

}  // namespace
