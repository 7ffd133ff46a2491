/*
 * Runs a scenario once to learn its allocation count, answers and printed message idents, then
 * repeats it with one request failing at a time. Each repeat is checked in turn for an unexpected
 * exception, for having hit its failure, for kept memory or objects, and for answers that changed
 * without a new report. Error output is captured around each run, and googletest allows one such
 * capture at a time, so a scenario must not capture stderr or start another sweep.
 */
#include "alloc_sweep.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <set>
#include <sstream>

#include "qvx_test_alloc.h"
#include "quorvex_util/util_msg.h"
#include "quorvex_util/util_ptr.h"

namespace qvx_test {

void Trace::Add(const std::string &name, const std::string &answer, bool isFailedForm) {
  m_steps.push_back(Step{name, answer, isFailedForm});
}

// The first step of that name wins, so scenarios need unique names. The pointer aims into the
// vector and may dangle after the next Add.
const Trace::Step *Trace::Find(const std::string &name) const {
  for (const Step &step : m_steps)
    if (step.name == name) return &step;
  return nullptr;
}

namespace {

// Faults shown per sweep; the rest are counted.
constexpr int kFaultsShown = 5;

// The message idents in printed reports: the bracketed word that ends each line.
std::set<std::string> IdentsIn(const std::string &printed) {
  std::set<std::string> idents;
  std::size_t start = 0;
  while (start < printed.size()) {
    std::size_t end = printed.find('\n', start);
    if (end == std::string::npos) end = printed.size();
    // Searches backwards from the line's end and may land in an earlier line, which the test
    // against start rejects. For "x [a/b]" open is 1 and end is 7, so three characters from index
    // 3 give "a/b".
    const std::size_t open = printed.rfind(" [", end);
    if (open != std::string::npos && open >= start && end > open + 2 && printed[end - 1] == ']')
      idents.insert(printed.substr(open + 2, end - open - 3));
    start = end + 1;
  }
  return idents;
}

// Whether the failing run told the user something that the first run did not.
bool SaysMore(const std::set<std::string> &first, const std::set<std::string> &failing) {
  // Only a new ident counts: repeating a known one, or leaving one out, tells the user nothing
  // more.
  for (const std::string &ident : failing)
    if (!first.count(ident)) return true;
  return false;
}

struct Usage {
  std::int64_t bytes;
  std::int64_t blocks;
  int objects;

  static Usage Now() { return Usage{LiveBytes(), LiveBlocks(), qvx_CUtilPtrBase::GetLiveCnt()}; }
  bool operator==(const Usage &other) const {
    return bytes == other.bytes && blocks == other.blocks && objects == other.objects;
  }
};

// Why the failing run's trace is not a clean failure of the first run's, or "".
std::string CompareTraces(const Trace &first, const Trace &failing, bool saidMore) {
  // Walks the failing run's steps only, so a run cut short by an exception is not blamed for the
  // steps it never reached.
  for (const Trace::Step &step : failing.GetSteps()) {
    const Trace::Step *normal = first.Find(step.name);
    if (!normal) return "step \"" + step.name + "\" is not a step of the run without failures";
    // saidMore holds for the whole run, so one new ident excuses every differing answer in it.
    if (step.answer == normal->answer || step.isFailedForm || saidMore) continue;
    return "step \"" + step.name + "\" answered \"" + step.answer + "\" where the run without failures answered \"" +
           normal->answer + "\", and nothing new was reported";
  }
  return "";
}

}  // namespace

SweepFigures SweepAllocations(const std::string &name, const std::function<void(Trace &)> &scenario) {
  SweepFigures figures;
  Trace first;
  std::set<std::string> &firstIdents = figures.printedIdents;
  {
    const Usage before = Usage::Now();
    const std::int64_t allocsBefore = AllocCnt();
    ::testing::internal::CaptureStderr();
    scenario(first);
    firstIdents = IdentsIn(::testing::internal::GetCapturedStderr());
    figures.allocCnt = AllocCnt() - allocsBefore;
    const Usage after = Usage::Now();
    if (!(after == before)) {
      // Stops here because the failing runs are judged by the same balance; the figures go back
      // with runCnt still 0.
      ADD_FAILURE() << name << ": the run without failures keeps memory or counted objects";
      return figures;
    }
  }

  int faultCnt = 0;
  for (std::int64_t k = 1; k <= figures.allocCnt; ++k) {
    const Usage before = Usage::Now();
    const std::int64_t failedBefore = FailedCnt();
    Trace trace;
    std::string fault;
    ::testing::internal::CaptureStderr();
    FailAllocationAt(k);
    try {
      // Must come before std::exception, its base class, or an ordinary allocation failure would
      // be recorded as a fault.
      scenario(trace);
    } catch (const std::bad_alloc &) {
      ++figures.threwCnt;
    } catch (const qvx_CUtilMsg &) {
      ++figures.threwCnt;
    } catch (const std::exception &error) {
      fault = std::string("an exception other than std::bad_alloc or a message: ") + error.what();
    } catch (...) {
      fault = "an exception of an unknown type";
    }
    // Requests are numbered from 1, so 0 selects none, and the parsing and checks below run
    // without a planned failure.
    FailAllocationAt(0);
    const bool saidMore = SaysMore(firstIdents, IdentsIn(::testing::internal::GetCapturedStderr()));
    ++figures.runCnt;

    const Usage after = Usage::Now();
    // The later checks run only while fault is empty, so a run reports just its first fault.
    if (fault.empty() && FailedCnt() != failedBefore + 1)
      fault = "the run did not reach its allocation request " + std::to_string(k) + " (a run that differs)";
    if (fault.empty() && !(after == before)) {
      std::ostringstream kept;
      kept << "the run keeps " << after.bytes - before.bytes << " bytes in " << after.blocks - before.blocks
           << " blocks and " << after.objects - before.objects << " counted objects";
      fault = kept.str();
    }
    if (fault.empty()) fault = CompareTraces(first, trace, saidMore);
    if (fault.empty()) continue;
    // Counts before comparing: eight faults give five failures, and the summary line still says
    // eight.
    if (++faultCnt <= kFaultsShown)
      ADD_FAILURE() << name << ", allocation " << k << " of " << figures.allocCnt << " failing: " << fault;
  }
  std::printf("[ sweep    ] %s: %lld allocation points, %lld failing runs (%lld ended in an exception), %d faults\n",
              name.c_str(), static_cast<long long>(figures.allocCnt), static_cast<long long>(figures.runCnt),
              static_cast<long long>(figures.threwCnt), faultCnt);
  std::fflush(stdout);
  return figures;
}

}  // namespace qvx_test
