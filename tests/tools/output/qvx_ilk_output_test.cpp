// qvx-ilk's output: quoted paths in text, recoverable paths in JSON, JSON Lines streamed as files
// are decided, failures to write, and the exit statuses that CI relies on.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "qvx_ilk_run.h"
#include "qvx_test_files.h"

#if !defined(_WIN32)
#  include <poll.h>
#  include <signal.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using namespace qvx_test;

#if !defined(_WIN32)
// Collects six bits from each character in value and takes a byte off the top as soon as eight are
// there. "/w==" gives 63 and 48: value is 63 * 64 + 48 = 4080 with 12 bits held, and 4080 >> 4 is
// 0xFF. The four bits left over at the "=" are padding and are dropped. The text must hold nothing
// but the alphabet's characters and the closing "=".
std::string FromBase64(const std::string &text) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  unsigned value = 0;
  int bits = 0;
  for (const char c : text) {
    if (c == '=') break;
    // Bytes already taken are not cleared from value: they move up and fall off the unsigned's
    // top, and the 0xFF mask below hides what remains of them.
    value = (value << 6) | static_cast<unsigned>(alphabet.find(c));
    bits += 6;
    // One byte at most per character: bits is 0, 2, 4 or 6 before the addition, so never more than
    // 12 after it.
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((value >> bits) & 0xFF);
    }
  }
  return bytes;
}

// Runs three forms on every name: plain text, where it may be quoted, --jsonl, where it must be
// recoverable, and -0, where it must come out byte for byte.
TEST(QvxIlkOutput, PathsAreQuotedInTextAndRecoverableInJson) {
  qvx_test::TempDir dir;
  const struct {
    std::string name;
    std::string text;  // as the text output prints it
  } cases[] = {
      {"plain.txt", "plain.txt"},
      {"caf\xC3\xA9.txt", "caf\xC3\xA9.txt"},
      {"tab\tname.txt", "\"tab\\tname.txt\""},
      {"new\nline.txt", "\"new\\nline.txt\""},
      {"quote\".txt", "\"quote\\\".txt\""},
      {"back\\slash.txt", "\"back\\\\slash.txt\""},
      {"bad\xFF.txt", "\"bad\\377.txt\""},
      {"bell\a.txt", "\"bell\\a.txt\""},
      // The edges of UTF-8: what it encodes stays, what it forbids is escaped byte by byte.
      {"top\xF4\x8F\xBF\xBF.txt", "top\xF4\x8F\xBF\xBF.txt"},
      {"before\xED\x9F\xBF.txt", "before\xED\x9F\xBF.txt"},
      {"surrogate\xED\xA0\x80.txt", "\"surrogate\\355\\240\\200.txt\""},
      {"surrogate\xED\xBF\xBF.txt", "\"surrogate\\355\\277\\277.txt\""},
      {"overlong\xC0\xAF.txt", "\"overlong\\300\\257.txt\""},
      {"overlong\xE0\x80\xAF.txt", "\"overlong\\340\\200\\257.txt\""},
      {"past\xF4\x90\x80\x80.txt", "\"past\\364\\220\\200\\200.txt\""},
      {"cut\xE2\x82.txt", "\"cut\\342\\202.txt\""},
  };
  for (const auto &c : cases) ASSERT_TRUE(qvx_test::WriteFile(dir.Path(c.name), "x\n")) << c.text;
  // The folder holds no configuration, so the example's is named, and --root makes the folder the
  // project that the bare names are relative to.
  const std::vector<std::string> base = {"--config", kExampleCfg, "--root", dir.Path()};
  for (const auto &c : cases) {
    std::vector<std::string> args = base;
    args.insert(args.end(), {"detect", c.name});
    const IlkResult text = RunIlk(args, dir.Path());
    // A tab parts path from kind, and a line break ends the record, which is why names holding
    // either must be quoted. "-" stands for no kind: the example configuration claims none of
    // these .txt files.
    EXPECT_EQ(text.out, c.text + "\t-\n") << c.text;

    // Put at the very front, before the command, so that the erase of the first element below
    // takes exactly this option out again.
    args.insert(args.begin(), "--jsonl");
    const std::string line = RunIlk(args, dir.Path()).out;
    // The parser takes only valid UTF-8.
    const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
    EXPECT_FALSE(object.is_discarded()) << c.text << ": " << line;
    // Goes on to the next name instead of ending the test; the lookups below need a parsed object.
    if (object.is_discarded()) continue;
    // path_base64 wins where the object has it. A name altered in path without a path_base64
    // beside it therefore fails the comparison with c.name.
    const std::string recovered = object.contains("path_base64") ? FromBase64(object["path_base64"]) : std::string(object["path"]);
    EXPECT_EQ(recovered, c.name) << object;
    if (c.name == "bad\xFF.txt") {
      // The single invalid byte 0xFF becomes U+FFFD, which is EF BF BD in UTF-8, so path stays
      // readable and valid while path_base64 carries the real byte.
      EXPECT_EQ(object["path"], "bad\xEF\xBF\xBD.txt");
    }

    args.erase(args.begin());
    args.push_back("-0");
    // The NUL is built with a count because the literal "\0" would convert to an empty string.
    EXPECT_EQ(RunIlk(args, dir.Path()).out, c.name + std::string(1, '\0') + "-" + std::string(1, '\0')) << c.text;
  }
}

// A description is text, shown as it is; one with a tab or a line break would break a line's
// fields, and is quoted as a path is: in detect's lines (with --all too), its summary and list's
// table. JSON and -0 keep it as it is.
TEST(QvxIlkOutput, DescriptionsWithControlCharactersAreQuotedInText) {
  qvx_test::TempDir dir;
  const struct {
    const char *snk;  // the description as the configuration spells it
    std::string desc;
    std::string text;  // as text output prints it
    const char *ext;
  } cases[] = {
      {"Tab\\tnote", "Tab\tnote", "\"Tab\\tnote\"", "tab"},
      {"Line\\nnote", "Line\nnote", "\"Line\\nnote\"", "nl"},
      {"Say \\\"hi\\\" \\\\ back", "Say \"hi\" \\ back", "Say \"hi\" \\ back", "q"},
  };
  std::string kinds;
  for (const auto &c : cases) {
    // c.snk goes in with its backslashes, so the configuration's own reader makes the tab, line
    // break or quote. A pattern on its own extension ties each kind to one file, a.tab, a.nl or
    // a.q.
    kinds += std::string(kinds.empty() ? "" : " ") + "{ ident = \"ilk_path\" param = { desc = \"" + c.snk +
             "\" path_pat = \"*." + c.ext + "\" node_ident = \"node_generic\" node_param = { view = \"text\" } } }";
    ASSERT_TRUE(WriteFile(dir.Path(std::string("a.") + c.ext), "x\n"));
  }
  ASSERT_TRUE(WriteFile(dir.Path("cfg.snk"),
                        "module_array = { name = \"quorvex_gui_stdilk\" ident_array = { ident = \"ilk_multi\" } "
                        "{ ident = \"ilk_path\" } }\nroot = { ident = \"ilk_multi\" param = { child_array = " +
                            kinds + " } }\n"));
  const IlkResult detect = RunIlk({"--config", "cfg.snk", "detect", "a.tab", "a.nl", "a.q"}, dir.Path());
  const IlkResult all = RunIlk({"--config", "cfg.snk", "detect", "--all", "a.tab", "a.nl", "a.q"}, dir.Path());
  const IlkResult nul = RunIlk({"--config", "cfg.snk", "detect", "-0", "a.tab", "a.nl", "a.q"}, dir.Path());
  const IlkResult list = RunIlk({"--config", "cfg.snk", "list"}, dir.Path());
  const IlkResult json = RunIlk({"--config", "cfg.snk", "--json", "list"}, dir.Path());
  ASSERT_EQ(detect.status, 0) << detect.err;
  const std::vector<std::string> lines = Lines(detect.out), listLines = Lines(list.out);
  // Checked before the loop indexes the lines: a line break printed raw in a description would
  // make four lines of three and shift those after it.
  ASSERT_EQ(lines.size(), std::size(cases)) << detect.out;
  // The table has a head line above the kinds, hence the one more here and the i + 1 below.
  ASSERT_EQ(listLines.size(), std::size(cases) + 1) << list.out;
  const nlohmann::json listed = nlohmann::json::parse(json.out);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto &c = cases[i];
    SCOPED_TRACE(c.text);
    EXPECT_EQ(lines[i], std::string("a.") + c.ext + "\t" + c.text);
    // With --all a star marks the kind; it stands outside the quotes, before the description's
    // text form.
    EXPECT_TRUE(Has(all.out, std::string("a.") + c.ext + "\t*" + c.text + "\n")) << all.out;
    // The terminators are added as single characters, which keeps the NULs in the expected string.
    EXPECT_TRUE(Has(nul.out, std::string("a.") + c.ext + '\0' + c.desc + '\0')) << nul.out;
    EXPECT_TRUE(Has(detect.err, "  1  " + c.text + "\n")) << detect.err;
    EXPECT_TRUE(Has(listLines[i + 1], "  " + c.text + "  ")) << listLines[i + 1];
    EXPECT_EQ(listed[i]["ilk"], c.desc);
  }
}

// A report on the error stream is one line, whatever the file's name holds.
TEST(QvxIlkOutput, AReportAboutAFileIsOneLineWhateverItsName) {
  qvx_test::TempDir dir;
  CopyExample(dir.Path());
  // wall.mesh is a document that cannot be read, so each copy of it draws a report under its own
  // awkward name.
  Copy(dir.Path("assets/meshes/wall.mesh"), dir.Path("assets/meshes/w\nall.mesh"));
  Copy(dir.Path("assets/meshes/wall.mesh"), dir.Path("assets/meshes/\x1b]0;x\a.mesh"));
  const IlkResult result = RunIlk({"--quiet", "detect", "assets/meshes"}, dir.Path());
  EXPECT_EQ(result.status, 0) << result.err;
  const std::vector<std::string> lines = Lines(result.err);
  // One line for wall.mesh and one for each copy. --quiet leaves the summary out, so a further
  // line could come only from a name that broke its report in two.
  ASSERT_EQ(lines.size(), 3u) << result.err;
  // Reports come in byte order of the names: 0x1b sorts before "w", and the line break in the
  // second name before the "a" of wall. The bell is written \x07 here, where detect's output
  // writes \a.
  EXPECT_EQ(lines[0].rfind("assets/meshes/\\x1b]0;x\\x07.mesh:2:1: warning: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("assets/meshes/w\\nall.mesh:2:1: warning: ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("assets/meshes/wall.mesh:2:1: warning: ", 0), 0u) << lines[2];
}

// Reads one line from fd, waiting at most ten seconds for it.
std::string ReadLine(int fd) {
  std::string line;
  char c = 0;
  while (c != '\n') {
    pollfd ready{fd, POLLIN, 0};
    // Reads byte by byte, so that nothing after the line break is taken from the pipe and lost to
    // the next call. At the end of the stream poll reports the descriptor ready and read returns
    // 0, which ends the line with the "<no more>" mark.
    if (poll(&ready, 1, 10000) != 1 || read(fd, &c, 1) != 1) return line + "<no more>";
    line += c;
  }
  return line;
}

TEST(QvxIlkOutput, JsonLinesArriveWhileTheListOfPathsIsStillOpen) {
  int toIlk[2], fromIlk[2];
  ASSERT_EQ(pipe(toIlk), 0);
  ASSERT_EQ(pipe(fromIlk), 0);
  // Worked out before the fork, which leaves the child little to do before execl.
  const std::string program = IlkProgram();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(toIlk[0], 0);
    dup2(fromIlk[1], 1);
    // The child must not keep the writing end of its own input, or it would never see that input
    // end.
    close(toIlk[1]);
    close(fromIlk[0]);
    if (chdir(kExample.c_str()) != 0) _exit(98);
    execl(program.c_str(), program.c_str(), "--jsonl", "--quiet", "detect", "--files-from", "-",
          static_cast<char *>(nullptr));
    // _exit skips the exit handlers and the buffered output inherited from the test program. 98
    // and 99 tell a failed chdir from a failed execl in the status printed below.
    _exit(99);
  }
  close(toIlk[0]);
  // While the parent held this writing end, the pipe would not end when the child exits, and the
  // last ReadLine would wait out its limit.
  close(fromIlk[1]);
  const auto send = [&](const std::string &path) { return write(toIlk[1], path.data(), path.size()) == static_cast<ssize_t>(path.size()); };
  ASSERT_TRUE(send("assets/meshes/crate.mesh\n"));
  // The list of paths is still open here. A program that waited for its end would send nothing,
  // and ReadLine's "<no more>" would not parse as the expected object.
  const std::string first = ReadLine(fromIlk[0]);
  EXPECT_EQ(nlohmann::json::parse(first, nullptr, false),
            nlohmann::json({{"path", "assets/meshes/crate.mesh"}, {"ilk", "Mesh"}, {"icon", "icon_mesh"}}))
      << first;
  ASSERT_TRUE(send("assets/textures\n"));
  const std::string second = ReadLine(fromIlk[0]);
  EXPECT_EQ(nlohmann::json::parse(second, nullptr, false)["ilk"], "Texture") << second;
  // Ends the list of paths. This has to come before the loop below, which runs until the program
  // has finished and closed its output.
  close(toIlk[1]);
  // Starts from the two lines read above; the three textures still to come make five.
  int lines = 2;
  while (ReadLine(fromIlk[0]).find("<no more>") == std::string::npos) ++lines;
  close(fromIlk[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(lines, 5) << "crate.mesh and the four files of textures/";
}

TEST(QvxIlkOutput, AFailedWriteIsOneLocatedErrorForEveryCommand) {
  const std::string standardOutput = "<standard output>: error: The output cannot be written: No space left on device.";
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"detect", "assets"}, standardOutput},
      {{"--jsonl", "detect", "assets"}, standardOutput},
      {{"--json", "detect", "assets"}, standardOutput},
      {{"list"}, standardOutput},
      {{"--json", "list"}, standardOutput},
      {{"name", "assets/meshes/crate.mesh"}, standardOutput},
      {{"check"}, standardOutput},
      {{"--version"}, standardOutput},
      {{"--help"}, standardOutput},
      {{"detect", "--help"}, standardOutput},
      // cat tells it at the document it was writing.
      {{"cat", "assets/meshes/crate.mesh"},
       "assets/meshes/crate.mesh: error: Cannot write this document to the output: No space left on device."},
  };
  for (const auto &c : cases) {
    // The remainder keeps the index in range for rows of one argument: 1 % 1 is 0, so {"list"} is
    // traced as "list list".
    SCOPED_TRACE(c.args[0] + " " + c.args[1 % c.args.size()]);
    RunOptions options;
    options.cwd = kExample;
    // On Linux this device opens normally and fails every write with ENOSPC, the "No space left on
    // device" of the expected messages.
    options.outTo = "/dev/full";
    const IlkResult result = RunIlk(c.args, options);
    EXPECT_EQ(result.status, 1);
    // Counts the lines that tell of the failure, since a second report, say from a later flush,
    // would be as wrong as none.
    int told = 0;
    for (const std::string &line : Lines(result.err))
      if (Has(line, "No space left on device") || Has(line, "cannot be written")) {
        ++told;
        EXPECT_EQ(line.substr(0, c.says.size()), c.says);
      }
    EXPECT_EQ(told, 1) << result.err;
    // No summary tells of files done when their lines went nowhere.
    EXPECT_FALSE(Has(result.err, " files, ")) << result.err;
  }
}
#endif

TEST(QvxIlkOutput, JsonIsOneArrayOfTheSameObjects) {
  const IlkResult json = RunIlk({"--json", "detect", "assets/meshes", "assets/nothing.mesh"}, kExample);
  EXPECT_EQ(json.status, 1) << "the missing path";
  const nlohmann::json list = nlohmann::json::parse(json.out);
  // The six files of assets/meshes. The missing path is an error in the status and gets no object:
  // the last entry is still wall.mesh's.
  ASSERT_EQ(list.size(), 6u) << json.out;
  EXPECT_EQ(list[0], nlohmann::json({{"path", "assets/meshes/barrel.mesh"}, {"ilk", "Mesh"}, {"icon", "icon_mesh"}}));
  EXPECT_TRUE(list[5]["read_error"].get<std::string>().find("wall.mesh:2:1: warning: ") != std::string::npos) << list[5];
  const IlkResult empty = RunIlk({"--json", "detect", "--exclude", "*", "assets"}, kExample);
  // Even with everything excluded the output is an empty array; parse would throw on empty output.
  EXPECT_EQ(nlohmann::json::parse(empty.out), nlohmann::json::array());
}

TEST(QvxIlkOutput, ExitStatusesForCi) {
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"detect", "assets/textures/brick.png"}, 0},
      {{"detect", "--fail-unclaimed", "assets/textures/brick.png"}, 0},
      {{"detect", "assets/textures"}, 0},                        // unclaimed files
      {{"detect", "--fail-unclaimed", "assets/textures"}, 1},
      {{"detect", "assets/meshes/wall.mesh"}, 0},                // unreadable: a warning
      {{"detect", "--fail-unclaimed", "assets/meshes/wall.mesh"}, 1},
      {{"detect", "assets/nothing.mesh"}, 1},                    // an error
      {{"detect"}, 2},                                           // no paths
      {{"--jsonl", "list"}, 2},
      {{"--json", "name", "assets/meshes/crate.mesh"}, 2},
      {{"--json", "cat", "assets/meshes/crate.mesh"}, 2},
      {{"--json", "new", "mesh", "/nonexistent/made.mesh"}, 2},
      {{"--json", "serve", "--port", "0"}, 2},
      {{"--json", "--jsonl", "detect", "assets"}, 2},
  };
  for (const auto &c : cases) {
    const IlkResult result = RunIlk(c.args, kExample);
    EXPECT_EQ(result.status, c.status) << c.args.back() << ": " << result.err;
    // Picks the rows where --json meets a command that does not take it. The row with both --json
    // and --jsonl is checked for its status alone. Testing args[0] first keeps args[1] from being
    // read in the row that holds just "detect".
    if (c.status == 2 && c.args[0] == "--json" && c.args[1] != "--jsonl") {
      EXPECT_TRUE(Has(result.err, "qvx-ilk: error: --json is for detect, list and check")) << result.err;
      EXPECT_EQ(result.out, "");
    }
  }
  // The folder holds unclaimed files, yet --quiet leaves the error stream empty while the four
  // result lines still come; the same command without it prints the summary.
  const IlkResult quiet = RunIlk({"--quiet", "detect", "assets/textures"}, kExample);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(Lines(quiet.out).size(), 4u);
  EXPECT_TRUE(Has(RunIlk({"detect", "assets/textures"}, kExample).err, "4 files, 2 claimed, 2 unclaimed"));
}

}  // namespace
