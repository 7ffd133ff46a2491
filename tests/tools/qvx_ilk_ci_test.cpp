// What a build pipeline relies on: --version, the exit status of check with and without
// --strict, and check's reports as JSON.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/editor_module.h"
#include "qvx_ilk_run.h"
#include "qvx_test_files.h"

namespace {

using qvx_test::Has;
using qvx_test::Lines;
using qvx_test::RunIlk;

const std::string kModuleHead =
    "module_array = {\n    name = \"quorvex_gui_stdilk\"\n    ident_array = { ident = \"ilk_multi\" } { ident = "
    "\"ilk_path\" }\n}\n";

// One path kind; its param chunk is given (line 7 of the file).
std::string PathKindCfg(const std::string &param) {
  return kModuleHead +
         "root = { ident = \"ilk_multi\" param = { child_array = {\n    ident = \"ilk_path\"\n    param = " + param +
         "\n} } }\n";
}

const char *const kCleanParam =
    "{ desc = \"Note\" path_pat = \"*.txt\" node_ident = \"node_generic\" node_param = { view = \"text\" } }";
// The clean chunk with one key more, colour, which is unknown to the kind and gives the single
// warning.
const char *const kWarningParam =
    "{ desc = \"Note\" path_pat = \"*.txt\" node_ident = \"node_generic\" node_param = { view = \"text\" } "
    "colour = \"red\" }";
// Without node_param, which is required, this gives an error; colour adds the same warning as
// above, so two reports come from one chunk.
const char *const kErrorParam =
    "{ desc = \"Note\" path_pat = \"*.txt\" node_ident = \"node_generic\" colour = \"red\" }";

TEST(QvxIlkVersion, PrintsTheProgramsVersionAndTheDefaultModulesBuildTagAndVersion) {
  qvx_test::TempDir dir;
  // No configuration is read: there is none in this folder, and a named one need not exist.
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"--version"}, std::vector<std::string>{"--config", "nowhere.snk", "--version"}}) {
    const qvx_test::IlkResult result = RunIlk(args, dir.Path());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 4u) << result.out;
    EXPECT_EQ(lines[0], "qvx-ilk " QVX_ILK_VERSION);
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix.
    EXPECT_EQ(lines[1].rfind("module: ", 0), 0u) << lines[1];
    const std::string file = qvx_EditorModuleFileName("quorvex_gui_stdilk");
    // The folder before the file name depends on where the module lies, so only the end of the
    // line is compared.
    EXPECT_EQ(lines[1].substr(lines[1].size() - file.size()), file) << lines[1];
    EXPECT_EQ(lines[2], "module build tag: quorvex_c164x12u_fwin32vc7x1release");
    EXPECT_EQ(lines[3],
              "module version: quorvex_v5x0x6_t164x12u_c164x12u_enterpr_win32_vc7x1_release_fwin32vc7x1release");
  }

  // A text file under a library's name exists but cannot be loaded, so the failure comes from
  // loading and not from a missing file.
  ASSERT_TRUE(qvx_test::WriteFile(dir.Path("text.so"), "not a library\n"));
  // --module counts on either side of --version.
  for (const std::vector<std::string> &args : {std::vector<std::string>{"--module", dir.Path("text.so"), "--version"},
                                               std::vector<std::string>{"--version", "--module", dir.Path("text.so")}}) {
    const qvx_test::IlkResult broken = RunIlk(args);
    EXPECT_EQ(broken.status, 1);
    // The program's own version is printed even though the module fails; the three module lines
    // are left out and the status is 1.
    EXPECT_EQ(broken.out, "qvx-ilk " QVX_ILK_VERSION "\n");
    EXPECT_TRUE(Has(broken.err, "text.so: cannot load the module: ")) << broken.err;
  }

  // A wrong option beside --version is still a wrong command line, and nothing is printed.
  const qvx_test::IlkResult wrong = RunIlk({"--version", "--bogus"}, dir.Path());
  // Status 2 marks a wrong command line, as against 1 for a run that was understood but failed.
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_TRUE(Has(wrong.err, "--bogus")) << wrong.err;
}

TEST(QvxIlkCheck, ExitStatusWithAndWithoutStrict) {
  qvx_test::TempDir dir;
  const struct {
    const char *name;
    const char *param;
    int status;
    // The two columns differ only for the warning: an error fails either way, and a clean
    // configuration passes either way.
    int strictStatus;
  } cases[] = {
      {"clean", kCleanParam, 0, 0},
      {"warning", kWarningParam, 0, 1},
      {"error", kErrorParam, 1, 1},
  };
  for (const auto &c : cases) {
    const std::string cfg = dir.Path(std::string(c.name) + ".snk");
    ASSERT_TRUE(qvx_test::WriteFile(cfg, PathKindCfg(c.param)));
    const qvx_test::IlkResult plain = RunIlk({"--config", cfg, "check"});
    const qvx_test::IlkResult strict = RunIlk({"--config", cfg, "check", "--strict"});
    EXPECT_EQ(plain.status, c.status) << c.name << "\n" << plain.out;
    EXPECT_EQ(strict.status, c.strictStatus) << c.name << "\n" << strict.out;
    // --strict changes the exit status alone; the reports and the summary stay the same, byte for
    // byte.
    EXPECT_EQ(strict.out, plain.out) << c.name;
  }
  EXPECT_EQ(RunIlk({"--config", qvx_test::kExampleCfg, "check", "--strict"}).status, 0) << "the example has no warning";
}

TEST(QvxIlkCheck, JsonHasEveryReportInOrderWithItsPlaceAndKey) {
  qvx_test::TempDir dir;
  const std::string faulty = dir.Path("faulty.snk");
  ASSERT_TRUE(qvx_test::WriteFile(faulty, PathKindCfg(kErrorParam)));
  const qvx_test::IlkResult result = RunIlk({"--config", faulty, "--json", "check"});
  EXPECT_EQ(result.status, 1);
  // With --json the summary goes to the error stream, so that the output holds nothing but the
  // array and can be parsed whole.
  EXPECT_EQ(Lines(result.err), std::vector<std::string>{faulty + ": 1 kind, 1 error, 1 warning"}) << result.err;
  const nlohmann::json reports = nlohmann::json::parse(result.out);
  ASSERT_EQ(reports.size(), 2u) << result.out;
  // The whole object is compared, so a field added or dropped fails as well. A missing key has no
  // place of its own, so the report points at the opening brace of the chunk that lacks it, 7:13.
  // child_array holds a single chunk here and gets no index in the path.
  EXPECT_EQ(reports[0],
            nlohmann::json({{"file", faulty},
                            {"line", 7},
                            {"column", 13},
                            {"severity", "error"},
                            {"ident", "util/snk/util_snk_extract.missing_key"},
                            {"key", "root/param/child_array/param/node_param"},
                            {"message", "The required key \"node_param\" is missing: expected one chunk."}}));
  EXPECT_EQ(reports[1]["severity"], "warning");
  EXPECT_EQ(reports[1]["ident"], "util/snk/util_snk_extract.unknown_key");
  EXPECT_EQ(reports[1]["key"], "root/param/child_array/param/colour");
  EXPECT_EQ(reports[1]["line"], 7);
  // In the chunk, 63 characters come before colour: 2 for the brace, 14 for desc, 19 for path_pat
  // and 28 for node_ident, each with its trailing space. Added to column 13 that gives 76.
  EXPECT_EQ(reports[1]["column"], 76);

  // A missing key of the top chunk, and values in an array of chunks.
  const std::string cfg = dir.Path("cfg.snk");
  // Neither folder exists in the temporary folder, so both paths are reported, after the missing
  // root. With two chunks in the array, the keys carry an index.
  ASSERT_TRUE(qvx_test::WriteFile(cfg,
                                  "module_array = { name = \"quorvex_gui_stdilk\" ident_array = { ident = "
                                  "\"ilk_multi\" } }\nres_folder_array = { path = \"res\" } { path = \"gone\" }\n"));
  const nlohmann::json more = nlohmann::json::parse(RunIlk({"--config", cfg, "--json", "check"}).out);
  std::vector<std::string> keys;
  for (const nlohmann::json &report : more) keys.push_back(report["key"]);
  EXPECT_EQ(keys, (std::vector<std::string>{"root", "res_folder_array[0]/path", "res_folder_array[1]/path"}));
  // The second path's value follows 45 characters of its line: 19 up to the first brace, 17 for
  // the first chunk with its space, and 9 for "{ path = ".
  EXPECT_EQ(more[2]["column"], 46);

  // A binary configuration has no lines, so its reports name only the file.
  const std::string binary = dir.Path("faulty.bin");
  // Here the faulty configuration is only a document to convert, so the example serves as the
  // configuration and cat succeeds. The binary file is checked next, hence the fatal assertion.
  ASSERT_EQ(RunIlk({"--config", qvx_test::kExampleCfg, "--root", dir.Path(), "cat", "--to", "binary", "-o", binary, faulty}).status, 0);
  const nlohmann::json unplaced = nlohmann::json::parse(RunIlk({"--config", binary, "--json", "check"}).out);
  ASSERT_EQ(unplaced.size(), 2u);
  EXPECT_EQ(unplaced[0]["file"], binary);
  // The fields stay in the object with null as their value, so a reader of the JSON finds the same
  // set of names for either format.
  for (const char *field : {"line", "column", "key"}) EXPECT_TRUE(unplaced[0][field].is_null()) << unplaced[0];
  EXPECT_EQ(unplaced[0]["message"], reports[0]["message"]);

  const qvx_test::IlkResult clean = RunIlk({"--config", qvx_test::kExampleCfg, "--json", "check"});
  EXPECT_EQ(clean.status, 0) << clean.err;
  // No reports still means an empty array and not empty output, so a pipeline can parse the result
  // in every case tested here.
  EXPECT_EQ(nlohmann::json::parse(clean.out), nlohmann::json::array());
}

TEST(QvxIlkCheck, QuietKeepsTheErrorStreamClear) {
  qvx_test::TempDir dir;
  const std::string faulty = dir.Path("faulty.snk");
  ASSERT_TRUE(qvx_test::WriteFile(faulty, PathKindCfg(kErrorParam)));
  const std::string summary = faulty + ": 1 kind, 1 error, 1 warning";
  const qvx_test::IlkResult json = RunIlk({"--config", faulty, "--quiet", "--json", "check"});
  EXPECT_EQ(json.status, 1);
  // The summary that --json sends to the error stream is what --quiet drops; the exit status and
  // both reports remain.
  EXPECT_EQ(json.err, "");
  EXPECT_EQ(nlohmann::json::parse(json.out).size(), 2u) << json.out;
  // As text the summary is check's output, not the error stream's, and stays.
  const qvx_test::IlkResult text = RunIlk({"--config", faulty, "--quiet", "check"});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.err, "");
  const std::vector<std::string> lines = Lines(text.out);
  // Two reports, the error and the warning, and then the summary as the last line.
  ASSERT_EQ(lines.size(), 3u) << text.out;
  EXPECT_EQ(lines[2], summary);
}

}  // namespace
