// Running qvx-ilk as a user runs it, for the tests of tests/tools: the program beside the test,
// started through the shell, judged by what it prints and its exit status.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qvx_test {

extern const std::string kExample;     // examples/editor in the source tree
extern const std::string kExampleCfg;  // its configuration
// The example's classification, in the order detect walks the tree: path from the project
// root, and kind ("-": none).
constexpr int kExampleFileCnt = 42;
extern const char *const kExampleKinds[kExampleFileCnt][2];

// A configuration with one kind, "Note" (*.txt, known by its path, creates nothing).
extern const char kNoteCfg[];

struct IlkResult {
  int status;  // the exit status; -1 when the program did not exit by itself
  std::string out;
  std::string err;
};

struct RunOptions {
  std::string cwd;    // empty: the test's own working folder
  std::string input;  // the standard input's bytes (none: empty input)
  std::string outTo;  // where the standard output goes (empty: caught in IlkResult::out)
};

IlkResult RunIlk(const std::vector<std::string> &args, const RunOptions &options);
// In the folder cwd (empty: the current one), with an empty input.
IlkResult RunIlk(const std::vector<std::string> &args, const std::string &cwd = std::string());

bool Has(const std::string &text, const std::string &part);
std::vector<std::string> Lines(const std::string &text);
// The kind that detect printed for each path.
std::map<std::string, std::string> KindsOf(const std::string &out);
void Copy(const std::string &from, const std::string &to);
// The example (configuration, templates, assets) copied into folder.
void CopyExample(const std::string &folder);
// A shell word that holds arg as it is (for the platform's command line).
std::string Quoted(const std::string &arg);
std::string IlkProgram();

}  // namespace qvx_test
