// qvx-ilk run as a user runs it: the program beside the test program, started through the shell
// with its input empty, judged by its exit status and what it printed on each stream.
//
//   const qvx_test::IlkResult result = qvx_test::RunIlk({"list"});
//   EXPECT_EQ(result.status, 0) << result.err;
#pragma once

#include <string>
#include <vector>

namespace qvx_test {

struct IlkResult {
  int status;  // the exit status; -1 when the program did not exit by itself
  std::string out;
  std::string err;
};

// Runs qvx-ilk with args in the folder cwd (empty: the current one).
IlkResult RunIlk(const std::vector<std::string> &args, const std::string &cwd = std::string());

bool Has(const std::string &text, const std::string &part);
std::vector<std::string> Lines(const std::string &text);

}  // namespace qvx_test
