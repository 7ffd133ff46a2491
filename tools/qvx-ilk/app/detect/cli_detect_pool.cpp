#include "detect/cli_detect_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "cli_report.h"
#include "quorvex_util/util_msg.h"

#if defined(__linux__)
#  include <sched.h>
#endif

namespace {

// Taking a lock that other threads want, and waking a thread, cost more than deciding a file, so
// files move between the threads in batches:
// - files in flight per job: enough that a worker that the system holds back for a while (the
//   machine is shared) keeps the others working rather than waiting for the tally, which takes
//   the files in order (here 64 a job took half again the time of 512);
constexpr int kWindowPerJob = 512;
// - the walk hands out the files it has found this many at a time, and wakes a sleeping worker
//   for them (files that wait in fewer, while the walk waits for the next path of a list, are
//   handed out by the tally, which looks every millisecond while it waits);
constexpr long long kHandOut = 16;
constexpr auto kTallyLook = std::chrono::milliseconds(1);
// - a worker takes at most this many at once: few enough that the tally, which takes the files
//   in order, need not wait long for the first of a batch;
constexpr long long kBatchMax = 16;
// - a worker more starts when this many files a worker wait;
constexpr long long kBacklogPerWorker = 8;
// - folders entered ahead of the walk and not yet reached by it, at most, a job;
constexpr int kFoldersAheadPerJob = 4;
// - a thread that runs out of work looks for more this many times, giving up its core between
//   looks, before it sleeps: waking a sleeping thread costs the waker tens of microseconds on a
//   virtual machine (seen here: most of the walk's time went to waking workers), and work comes
//   every few.
constexpr int kLooksBeforeSleep = 64;

// Waits, with the lock held, until ready(): first looks at soon() without the lock (an early
// answer of what ready() will tell, from atomic counts), then sleeps on cv, counted in *sleepers
// so that others wake it only when it sleeps.
template <class Soon, class Ready>
void Await(std::unique_lock<std::mutex> &lock, std::condition_variable &cv, int *sleepers, Soon soon, Ready ready) {
  if (ready()) return;
  lock.unlock();
  for (int look = 0; look < kLooksBeforeSleep && !soon(); ++look) std::this_thread::yield();
  lock.lock();
  if (ready()) return;
  ++*sleepers;
  cv.wait(lock, ready);
  --*sleepers;
}

struct Slot {
  qvx_CCliWalkEntry entry;
  std::vector<qvx_CCliHeldReport> reports;  // the walk's on the way to the file, then the file's
  qvx_CCliDetectDecision decision;
  std::exception_ptr failure;
  std::atomic<bool> done{false};  // set and cleared under the lock; looked at without it
};

// The files have sequence numbers in the walk's order. Those below m_filled are in their slots;
// below m_handedOut workers may take them; below m_taken they have; below m_merged the tally
// has. A slot is the walk's from its merge to its hand-out, a worker's from its take to its done
// mark, and the tally's from then to its merge: each party works on its slots without the lock,
// and the counts, under the lock, pass them on.
class Pool : public qvx_CCliWalkHelper {
 public:
  explicit Pool(const qvx_CCliDetectPoolSetup &setup)
      : m_setup(setup),
        m_window(static_cast<long long>(kWindowPerJob) * setup.jobs),
        m_slots(static_cast<std::size_t>(m_window)) {}

  ~Pool() override { StopAll(); }

  // The walk's helper: the workers enter the folders the walk will enter before they take files.
  void Expect(const std::vector<std::shared_ptr<qvx_CCliWalkJob>> &jobs) override {
    const std::lock_guard<std::mutex> lock(m_lock);
    m_ahead.insert(m_ahead.begin(), jobs.begin(), jobs.end());
    m_aheadCnt.store(static_cast<int>(m_ahead.size()), std::memory_order_release);
    if (m_sleeping > 0) m_canTake.notify_one();
  }

  void Finish(const std::shared_ptr<qvx_CCliWalkJob> &job) override {
    {
      std::unique_lock<std::mutex> lock(m_lock);
      const auto begun = m_begun.find(job.get());
      if (begun != m_begun.end()) {
        const Begun &b = begun->second;
        Await(lock, m_canFinish, &m_finishSleepers, [&b] { return b.done.load(std::memory_order_acquire); },
              [&b] { return b.done.load(std::memory_order_relaxed); });
        const std::exception_ptr failure = b.failure;
        m_begun.erase(begun);
        if (failure) std::rethrow_exception(failure);
        return;
      }
      // Not begun: the walk runs it itself rather than wait for a worker.
      const auto waiting = std::find(m_ahead.begin(), m_ahead.end(), job);
      if (waiting != m_ahead.end()) {
        m_ahead.erase(waiting);
        m_aheadCnt.store(static_cast<int>(m_ahead.size()), std::memory_order_release);
      }
    }
    job->Run();
  }

  qvx_CCliWalkSkips Run(const qvx_TCliDetectWalk &walk, const qvx_TCliDetectTake &take,
                        const qvx_TCliDetectShow &show) {
    m_walker = std::thread([this, &walk] { WalkThread(walk); });
    const bool whole = Tally(take);
    StopAll();
    if (m_workerFailed) show(m_workerFailure);
    if (m_walkFailure) std::rethrow_exception(m_walkFailure);
    if (whole) show(m_trailer);
    return m_skips;
  }

 private:
  Slot &At(long long seq) { return m_slots[static_cast<std::size_t>(seq % m_window)]; }

  // Takes the files in order until the walk has ended and every file is taken (true), or take
  // answers false or a worker fails (false).
  bool Tally(const qvx_TCliDetectTake &take) {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
      const auto ready = [this] {
        return m_workerFailed || (m_merged < m_handedOut && At(m_merged).done.load(std::memory_order_relaxed)) ||
               (m_walkEnded && m_merged == m_handedOut);
      };
      const long long next = m_merged;
      const auto soon = [this, next] {
        return At(next).done.load(std::memory_order_acquire) || m_stopping.load(std::memory_order_relaxed);
      };
      if (!ready()) {
        lock.unlock();
        for (int look = 0; look < kLooksBeforeSleep && !soon(); ++look) std::this_thread::yield();
        lock.lock();
      }
      m_tallySleeps = true;
      while (!ready())
        if (!m_canMerge.wait_for(lock, kTallyLook, ready)) HandOutWaiting();
      m_tallySleeps = false;
      if (m_workerFailed) return false;
      if (m_merged == m_handedOut) return true;
      long long cnt = 1;
      while (m_merged + cnt < m_handedOut && At(m_merged + cnt).done) ++cnt;
      lock.unlock();
      bool more = true;
      long long merged = 0;
      while (merged < cnt && more) {
        Slot &slot = At(m_merged + merged);
        if (slot.failure) {
          StopAll();
          std::rethrow_exception(slot.failure);
        }
        more = take(slot.entry, slot.reports, slot.decision);
        slot.reports.clear();
        slot.decision = qvx_CCliDetectDecision();
        ++merged;
      }
      lock.lock();
      for (long long seq = m_merged; seq < m_merged + merged; ++seq) At(seq).done.store(false, std::memory_order_relaxed);
      m_merged += merged;
      if (m_walkWaits && m_filled - m_merged <= m_window / 2) m_canPush.notify_one();
      if (!more) return false;
    }
  }

  // With the lock held: hands out what the walk has found but not handed out (it may be waiting
  // for the next path of a list).
  void HandOutWaiting() {
    const long long filled = m_filledSeen.load(std::memory_order_acquire);
    if (filled > m_handedOut) HandOut(filled);
  }

  // With the lock held: files below upTo may be taken.
  void HandOut(long long upTo) {
    if (upTo > m_handedOut) m_handedOut = upTo;
    m_handedOutSeen.store(m_handedOut, std::memory_order_release);
    const long long waiting = m_handedOut - m_taken;
    if (m_started < m_setup.jobs && waiting > kBacklogPerWorker * m_started) {
      ++m_started;
      m_workers.emplace_back([this] { WorkerThread(); });
    }
    if (m_sleeping > 0 && waiting > 0) m_canTake.notify_one();
  }

  // Stops every thread and waits for them; the walk ends at its next file.
  void StopAll() {
    {
      const std::lock_guard<std::mutex> lock(m_lock);
      m_stop = true;
      m_stopping.store(true, std::memory_order_relaxed);
    }
    m_canPush.notify_all();
    m_canTake.notify_all();
    m_canFinish.notify_all();
    m_canMerge.notify_all();
    if (m_walker.joinable()) m_walker.join();
    // The walk has ended, so no worker is started any more.
    for (std::thread &worker : m_workers)
      if (worker.joinable()) worker.join();
  }

  void WalkThread(const qvx_TCliDetectWalk &walk) {
    std::vector<qvx_CCliHeldReport> pending;
    qvx_CCliWalkSkips skips;
    std::exception_ptr failure;
    {
      const qvx_CUtilPtr<qvx_CCliHoldingHandler> handler(new qvx_CCliHoldingHandler);
      handler->HoldIn(&pending);
      try {
        skips = walk(handler.Get(), this,
                     [this, &pending](qvx_CCliWalkEntry &entry) { return Push(entry, pending); });
      } catch (...) {
        failure = std::current_exception();
      }
    }
    const std::lock_guard<std::mutex> lock(m_lock);
    HandOut(m_filled);
    m_skips = skips;
    m_walkFailure = failure;
    m_trailer = std::move(pending);
    m_walkEnded = true;
    m_walkEndedSeen.store(true, std::memory_order_release);
    m_canTake.notify_all();
    m_canMerge.notify_one();
  }

  // Takes entry's strings.
  bool Push(qvx_CCliWalkEntry &entry, std::vector<qvx_CCliHeldReport> &pending) {
    if (m_stopping.load(std::memory_order_relaxed)) return false;
    if (m_filled == m_freeUntil || m_filled - m_handedOutByWalk >= kHandOut) {
      std::unique_lock<std::mutex> lock(m_lock);
      HandOut(m_filled);
      m_handedOutByWalk = m_filled;
      if (m_filled - m_merged == m_window) {
        m_walkWaits = true;
        m_canPush.wait(lock, [this] { return m_stop || m_filled - m_merged <= m_window / 2; });
        m_walkWaits = false;
      }
      if (m_stop) return false;
      m_freeUntil = m_merged + m_window;
    }
    Slot &slot = At(m_filled);
    slot.entry = std::move(entry);
    slot.reports.swap(pending);
    pending.clear();
    ++m_filled;
    m_filledSeen.store(m_filled, std::memory_order_release);
    return true;
  }

  void WorkerThread() {
    std::vector<qvx_CCliHeldReport> loadReports;
    try {
      const qvx_CUtilPtr<qvx_CCliHoldingHandler> handler(new qvx_CCliHoldingHandler);
      handler->HoldIn(&loadReports);
      qvx_CEditorSession session(handler.Get());
      const bool loaded = session.Load(m_setup.cfgPath, m_setup.options);
      handler->HoldIn(nullptr);
      bool same = loaded;
      for (const qvx_CCliHeldReport &report : loadReports)
        if (report.severity >= qvx_UtilMsgSevError) same = false;
      std::unique_ptr<qvx_CCliDetectDecider> decider;
      if (same) {
        decider.reset(new qvx_CCliDetectDecider(session, m_setup.all));
        same = decider->GetLeafDescs() == m_setup.leafDescs && decider->GetLeafIcons() == m_setup.leafIcons;
      }
      if (!same) return FailWorker(loadReports, std::string());
      Work(*decider, *handler);
    } catch (const std::exception &error) {
      FailWorker(loadReports, error.what());
    } catch (const qvx_CUtilMsg &msg) {
      loadReports.push_back(qvx_CCliHeldReport::Of(qvx_UtilMsgSevError, msg));
      FailWorker(loadReports, std::string());
    }
  }

  bool CanRunAhead() const {
    return !m_ahead.empty() && static_cast<int>(m_begun.size()) < kFoldersAheadPerJob * m_setup.jobs;
  }

  // Without the lock: whether a worker will find something to do (or has to stop) once it has it.
  bool WorkerMayGo() const {
    return m_aheadCnt.load(std::memory_order_acquire) > 0 ||
           m_handedOutSeen.load(std::memory_order_acquire) > m_takenSeen.load(std::memory_order_acquire) ||
           m_walkEndedSeen.load(std::memory_order_acquire) || m_stopping.load(std::memory_order_relaxed);
  }

  // With the lock held: runs the walk's next job without the lock.
  void RunAhead(std::unique_lock<std::mutex> &lock) {
    const std::shared_ptr<qvx_CCliWalkJob> job = std::move(m_ahead.front());
    m_ahead.pop_front();
    m_aheadCnt.store(static_cast<int>(m_ahead.size()), std::memory_order_release);
    Begun &begun = m_begun[job.get()];
    begun.job = job;
    lock.unlock();
    // A job that throws (memory running out) is done all the same, or the walk would wait on it
    // for ever; the walk's thread throws it again when it finishes the job.
    std::exception_ptr failure;
    try {
      job->Run();
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    begun.failure = failure;
    begun.done.store(true, std::memory_order_release);
    if (m_finishSleepers > 0) m_canFinish.notify_all();
  }

  void Work(qvx_CCliDetectDecider &decider, qvx_CCliHoldingHandler &handler) {
    qvx_CCliDetectRecord record;
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
      Await(lock, m_canTake, &m_sleeping, [this] { return WorkerMayGo(); },
            [this] { return m_stop || CanRunAhead() || m_taken < m_handedOut || m_walkEnded; });
      if (m_stop) return;
      if (CanRunAhead()) {
        RunAhead(lock);
        continue;
      }
      if (m_taken == m_handedOut) {
        if (m_walkEnded) return;
        continue;
      }
      const long long waiting = m_handedOut - m_taken;
      const long long cnt = std::min(kBatchMax, std::max(1LL, waiting / (m_started - m_sleeping)));
      const long long first = m_taken;
      m_taken += cnt;
      m_takenSeen.store(m_taken, std::memory_order_release);
      // More waiting than this worker takes: another may take them.
      if (m_sleeping > 0 && waiting > cnt) m_canTake.notify_one();
      lock.unlock();
      for (long long seq = first; seq < first + cnt; ++seq) {
        Slot &slot = At(seq);
        handler.HoldIn(&slot.reports);
        try {
          decider.Decide(slot.entry, slot.decision);
          decider.FillRecord(slot.entry, slot.decision, record);
          m_setup.makeLine(record, slot.decision.line);
        } catch (...) {
          slot.failure = std::current_exception();
        }
        handler.HoldIn(nullptr);
      }
      lock.lock();
      for (long long seq = first; seq < first + cnt; ++seq) At(seq).done.store(true, std::memory_order_release);
      if (m_tallySleeps && m_merged >= first && m_merged < first + cnt) m_canMerge.notify_one();
    }
  }

  // what: the failure's own words, when it was not reported.
  void FailWorker(const std::vector<qvx_CCliHeldReport> &reports, const std::string &what) {
    const qvx_CUtilMsg msg = qvx_CliMsg(
        "tools/qvx-ilk/parallel/cli_detect_pool.worker_not_loaded",
        "A worker of the parallel detection could not load the configuration as the program did[1], "
        "so detection stops here; give -j 1 to detect on one thread.",
        m_setup.cfgPath, what.empty() ? std::string(" (was it changed meanwhile?)") : ": " + what);
    const std::lock_guard<std::mutex> lock(m_lock);
    if (m_workerFailed) return;
    m_workerFailed = true;
    m_stop = true;
    m_stopping.store(true, std::memory_order_relaxed);
    for (const qvx_CCliHeldReport &report : reports)
      if (report.severity >= qvx_UtilMsgSevError) m_workerFailure.push_back(report);
    m_workerFailure.push_back(qvx_CCliHeldReport::Of(qvx_UtilMsgSevError, msg));
    m_canPush.notify_all();
    m_canTake.notify_all();
    m_canFinish.notify_all();
    m_canMerge.notify_one();
  }

  const qvx_CCliDetectPoolSetup &m_setup;
  const long long m_window;
  std::vector<Slot> m_slots;
  std::thread m_walker;
  std::vector<std::thread> m_workers;

  // The walk's own: files in their slots, those it has handed out, and how far it may fill
  // before it looks at the tally's count again.
  long long m_filled = 0;
  long long m_handedOutByWalk = 0;
  long long m_freeUntil = 0;
  // m_filled as the tally may read it, to hand out what the walk has not.
  std::atomic<long long> m_filledSeen{0};
  std::atomic<bool> m_stopping{false};
  // Counts of the lock's, as the threads that look for work before they sleep may read them.
  std::atomic<long long> m_handedOutSeen{0};
  std::atomic<long long> m_takenSeen{0};
  std::atomic<int> m_aheadCnt{0};
  std::atomic<bool> m_walkEndedSeen{false};

  std::mutex m_lock;
  std::condition_variable m_canPush;   // the walk waits for room in the window
  std::condition_variable m_canTake;   // workers wait for files and folders to list
  std::condition_variable m_canMerge;  // the tally waits for the next file's decision
  std::condition_variable m_canFinish;  // the walk waits for a job of its own that a worker runs
  long long m_handedOut = 0;
  long long m_taken = 0;
  long long m_merged = 0;
  int m_started = 0;
  int m_sleeping = 0;  // workers asleep
  int m_finishSleepers = 0;  // the walk, asleep until a worker has entered a folder for it
  bool m_tallySleeps = false;
  bool m_walkWaits = false;
  bool m_stop = false;
  bool m_walkEnded = false;
  bool m_workerFailed = false;
  // The walk's jobs to run ahead, in the order it takes them; those begun, held until the walk
  // takes them (so that no other job is ever taken for one of them), and whether done.
  struct Begun {
    std::shared_ptr<qvx_CCliWalkJob> job;
    std::exception_ptr failure;  // what the job threw on the worker, thrown again on the walk's thread
    std::atomic<bool> done{false};
  };
  std::deque<std::shared_ptr<qvx_CCliWalkJob>> m_ahead;
  std::map<const qvx_CCliWalkJob *, Begun> m_begun;
  std::vector<qvx_CCliHeldReport> m_workerFailure;
  std::exception_ptr m_walkFailure;
  std::vector<qvx_CCliHeldReport> m_trailer;
  qvx_CCliWalkSkips m_skips;
};

}  // namespace

qvx_CCliWalkSkips qvx_CliDetectOnWorkers(const qvx_CCliDetectPoolSetup &setup, const qvx_TCliDetectWalk &walk,
                                         const qvx_TCliDetectTake &take, const qvx_TCliDetectShow &show) {
  Pool pool(setup);
  return pool.Run(walk, take, show);
}

int qvx_CliCoreCnt() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
#endif
  const unsigned cnt = std::thread::hardware_concurrency();
  return cnt > 0 ? static_cast<int>(cnt) : 1;
}
