// Allocation-failure sweeps. A scenario runs once as it is, which counts its allocation
// requests (N) and records what each of its steps answered; then it runs N more times, the k-th
// request failing in run k. Every run must end without a crash, give back every byte and free
// every counted object it made, and either answer as the first run did or fail cleanly:
//   - an exception that reaches the scenario's caller: std::bad_alloc or a qvx_CUtilMsg (any
//     other exception fails the sweep);
//   - steps whose answers differ from the first run's only in their failed form (null, empty,
//     the file as it was before), or a report that tells the user something that the first
//     run did not (a message ident that the first run did not print).
// A step that answers something else (another ilk, another name, a damaged file) with nothing
// said is a silent wrong answer, and fails the sweep. Reports are told apart by what each run
// prints on the error stream, which the sweep captures: scenarios print every report.
//
//   qvx_test::SweepAllocations("detect", [&](qvx_test::Trace &trace) {
//     const std::string answer = DescOf(root->DetectByPath("a.mesh"));
//     trace.Add("a.mesh", answer, answer == "null");
//   });
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace qvx_test {

// What one run of a scenario answered.
class Trace {
 public:
  struct Step {
    std::string name;
    std::string answer;
    bool isFailedForm;
  };

  // Steps are told apart by name; isFailedForm says that the answer is the step's answer to a
  // failure (null, empty, nothing changed).
  void Add(const std::string &name, const std::string &answer, bool isFailedForm);
  const std::vector<Step> &GetSteps() const { return m_steps; }
  // The step called name, or null.
  const Step *Find(const std::string &name) const;

 private:
  std::vector<Step> m_steps;
};

struct SweepFigures {
  std::int64_t allocCnt = 0;  // N: allocation requests of the run without failures
  std::int64_t runCnt = 0;    // failing runs made
  std::int64_t threwCnt = 0;  // runs that ended in std::bad_alloc or a qvx_CUtilMsg
  std::set<std::string> printedIdents;  // of the reports that the first run printed
};

// Sweeps scenario as described above, fails the calling test at every fault (the first few
// are shown), prints the figures, and answers them.
SweepFigures SweepAllocations(const std::string &name, const std::function<void(Trace &)> &scenario);

}  // namespace qvx_test
