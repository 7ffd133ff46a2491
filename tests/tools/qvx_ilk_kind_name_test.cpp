// Kinds by machine name: how the name is derived from the description, list showing it, new
// taking a name or a description in any case and refusing an ambiguous one, and check warning
// about names that cannot tell kinds apart.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "qvx_ilk_run.h"
#include "qvx_test_files.h"

namespace {

using qvx_test::Has;
using qvx_test::RunIlk;

// A configuration of snk kinds, one a line from line 5 on, each with its own pattern (*.k0, *.k1,
// ...), icon (among the resources), a template chunk (so that every one of them creates new files)
// and a condition that only its own meets.
std::string WriteKinds(const qvx_test::TempDir &dir, const std::vector<std::string> &descs) {
  std::string cfg =
      "module_array = {\n    name = \"quorvex_gui_stdilk\"\n"
      "    ident_array = { ident = \"ilk_multi\" } { ident = \"ilk_snk\" }\n} res_folder_array = { path = \"res\" }\n";
  std::string children;
  std::filesystem::create_directories(std::filesystem::u8path(dir.Path("res/icons")));
  for (std::size_t i = 0; i < descs.size(); ++i) {
    const std::string ext = "k" + std::to_string(i);
    EXPECT_TRUE(qvx_test::WriteFile(dir.Path("res/icons/icon_" + ext + ".svg"), "<svg/>\n"));
    children += (i == 0 ? "root = { ident = \"ilk_multi\" param = { child_array = " : "\n    ") +
                std::string("{ ident = \"ilk_snk\" param = { desc = \"") + descs[i] + "\" icon = \"icon_" + ext +
                "\" path_pat = \"*." + ext + "\" new_chunk = { kind = \"" + ext +
                "\" } cond_array = { field_path = \"kind\" str_cond_pat = \"" + ext + "\" } } }";
  }
  cfg += children + " } }\n";
  const std::string path = dir.Path("cfg.snk");
  EXPECT_TRUE(qvx_test::WriteFile(path, cfg));
  return path;
}

TEST(QvxIlkKindName, IsTheDescriptionLowercasedWithEveryOtherRunOfCharactersOneDash) {
  const struct {
    const char *desc;
    const char *name;
  } cases[] = {
      {"Sound bank", "sound-bank"},
      {"  Decal   material ", "decal-material"},
      {"UI/HUD icon", "ui-hud-icon"},
      {"3D model (LOD 2)", "3d-model-lod-2"},
      {"snake_case-Kind", "snake-case-kind"},
      {"Mat\xC3\xA9riau", "mat-riau"},  // a non-ASCII letter is not a letter here
      {"***", ""},
  };
  qvx_test::TempDir dir;
  std::vector<std::string> descs;
  for (const auto &c : cases) descs.push_back(c.desc);
  const std::string cfg = WriteKinds(dir, descs);

  const qvx_test::IlkResult json = RunIlk({"--config", cfg, "--json", "list"});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json list = nlohmann::json::parse(json.out);
  ASSERT_EQ(list.size(), std::size(cases));
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i]["ilk"], cases[i].desc);
    EXPECT_EQ(list[i]["name"], cases[i].name) << cases[i].desc;
  }
  const qvx_test::IlkResult text = RunIlk({"--config", cfg, "list"});
  EXPECT_TRUE(Has(text.out, "\n3d-model-lod-2   3D model (LOD 2)  ")) << text.out;

  // A kind without a name can be named only by its description: check says so, at its icon.
  const qvx_test::IlkResult check = RunIlk({"--config", cfg, "check"});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_TRUE(Has(check.out, "cfg.snk:11:55: warning: Kind \"***\" has no machine name")) << check.out;
  EXPECT_TRUE(Has(check.out, "7 kinds, 0 errors, 1 warning\n")) << check.out;
}

TEST(QvxIlkKindName, NewTakesTheNameOrTheDescriptionInAnyCase) {
  qvx_test::TempDir dir;
  const struct {
    const char *kind;
    int status;
  } cases[] = {
      {"sound-bank", 0}, {"Sound-Bank", 0}, {"SOUND BANK", 0}, {"Sound bank", 0}, {"sound_bank", 1}, {"soundbank", 1},
  };
  int fileNo = 0;  // names that differ only in case are one file on Windows
  for (const auto &c : cases) {
    const std::string name = "new" + std::to_string(fileNo++);
    const std::string path = dir.Path(name + ".bank");
    const qvx_test::IlkResult result = RunIlk({"--config", qvx_test::kExampleCfg, "--root", dir.Path(), "new", c.kind, path});
    EXPECT_EQ(result.status, c.status) << c.kind << ": " << result.err;
    EXPECT_EQ(qvx_test::FileExists(path), c.status == 0) << c.kind;
    if (c.status == 0) {
      EXPECT_EQ(result.out, path + ": new Sound bank, named \"" + name + "\"\n");
    } else {
      EXPECT_TRUE(Has(result.err, "No kind is called \"" + std::string(c.kind) + "\"")) << result.err;
      EXPECT_TRUE(Has(result.err, "\"Sound bank\" (sound-bank)")) << result.err;
    }
  }
}

TEST(QvxIlkKindName, AnAmbiguousKindIsRefusedWithTheCandidatesAndCheckWarnsAboutIt) {
  qvx_test::TempDir dir;
  const std::string cfg = WriteKinds(dir, {"Note", "note", "NOTE!", "Other"});

  // The exact description picks its kind; anything that fits several is refused.
  const struct {
    const char *kind;
    const char *made;  // null: refused
    const char *ext;   // of a file that the kind made takes
  } cases[] = {{"Note", "Note", "k0"},   {"note", "note", "k1"},  {"NOTE!", "NOTE!", "k2"},
               {"other", "Other", "k3"}, {"NOTE", nullptr, "k0"}, {"nOtE", nullptr, "k0"}};
  int fileNo = 0;
  for (const auto &c : cases) {
    const std::string path = dir.Path("new" + std::to_string(fileNo++) + "." + c.ext);
    const qvx_test::IlkResult result = RunIlk({"--config", cfg, "new", c.kind, path});
    if (c.made) {
      EXPECT_EQ(result.status, 0) << c.kind << ": " << result.err;
      EXPECT_EQ(result.out, path + ": new " + c.made + "\n");
      continue;
    }
    EXPECT_EQ(result.status, 1) << c.kind;
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(qvx_test::FileExists(path)) << c.kind;
    EXPECT_TRUE(Has(result.err, std::string("\"") + c.kind +
                                    "\" names more than one kind: \"Note\" (note), \"note\" (note), \"NOTE!\" (note)."))
        << result.err;
    EXPECT_TRUE(Has(result.err, "[tools/qvx-ilk/cli_kind_name.ambiguous_kind]")) << result.err;
  }

  const qvx_test::IlkResult check = RunIlk({"--config", cfg, "check"});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_TRUE(Has(check.out,
                  "cfg.snk:6:56: warning: Kind \"note\" has the machine name \"note\" of an earlier "
                  "kind, \"Note\""))
      << check.out;
  EXPECT_TRUE(Has(check.out,
                  "cfg.snk:7:57: warning: Kind \"NOTE!\" has the machine name \"note\" of an earlier "
                  "kind, \"Note\""))
      << check.out;
  EXPECT_TRUE(Has(check.out, "4 kinds, 0 errors, 2 warnings\n")) << check.out;
}

}  // namespace
