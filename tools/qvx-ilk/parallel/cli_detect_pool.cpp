#include "parallel/cli_detect_pool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "quorvex_util/util_msg.h"

#if defined(__linux__)
#  include <sched.h>
#endif

namespace {

// Files in flight per job: enough that no worker waits for the walk or for the tally's turn.
constexpr int kWindowPerJob = 64;
// A worker more starts when this many files a worker wait for one.
constexpr long long kBacklogPerWorker = 8;
// The most files a worker takes at once: few enough that the tally, which takes the files in
// order, need not wait long for the first of a batch.
constexpr long long kBatchMax = 32;
// Waking a thread costs more than deciding a file, so threads are woken for work in batches:
// a sleeping worker when this many files wait, the walk when half the window is free. Files
// that wait in fewer (the walk waiting for the next path of a list) are handed out by the
// tally, which looks every millisecond while it waits.
constexpr long long kWakeBatch = 64;
constexpr auto kTallyLook = std::chrono::milliseconds(1);

struct Slot {
  qvx_CCliWalkEntry entry;
  std::vector<qvx_CCliHeldReport> reports;  // the walk's on the way to the file, then the file's
  qvx_CCliDetectDecision decision;
  std::exception_ptr failure;
  bool done = false;
};

class Pool {
 public:
  explicit Pool(const qvx_CCliDetectPoolSetup &setup)
      : m_setup(setup), m_slots(static_cast<std::size_t>(kWindowPerJob) * static_cast<std::size_t>(setup.jobs)) {}

  ~Pool() { StopAll(); }

  qvx_CCliWalkSkips Run(const qvx_TCliDetectWalk &walk, const qvx_TCliDetectTake &take,
                        const qvx_TCliDetectShow &show) {
    m_walker = std::thread([this, &walk] { WalkThread(walk); });
    bool whole = true;
    for (;;) {
      std::unique_lock<std::mutex> lock(m_lock);
      const auto ready = [this] {
        return m_workerFailed || (m_merged < m_pushed && At(m_merged).done) || (m_walkEnded && m_merged == m_pushed);
      };
      m_tallyWaits = true;
      while (!ready())
        if (!m_canMerge.wait_for(lock, kTallyLook, ready) && m_taken < m_pushed && m_sleeping > 0)
          m_canTake.notify_one();
      m_tallyWaits = false;
      if (m_workerFailed) {
        whole = false;
        break;
      }
      if (m_merged == m_pushed) break;
      lock.unlock();
      Slot &slot = At(m_merged);
      if (slot.failure) {
        StopAll();
        std::rethrow_exception(slot.failure);
      }
      const bool more = take(slot.entry, slot.reports, slot.decision);
      Clear(slot);
      lock.lock();
      ++m_merged;
      if (m_walkWaits && m_pushed - m_merged <= static_cast<long long>(m_slots.size()) / 2) m_canPush.notify_one();
      if (!more) {
        whole = false;
        break;
      }
    }
    StopAll();
    if (m_workerFailed) show(m_workerFailure);
    if (m_walkFailure) std::rethrow_exception(m_walkFailure);
    if (whole) show(m_trailer);
    return m_skips;
  }

 private:
  Slot &At(long long seq) { return m_slots[static_cast<std::size_t>(seq % static_cast<long long>(m_slots.size()))]; }

  static void Clear(Slot &slot) {
    slot.reports.clear();
    slot.decision = qvx_CCliDetectDecision();
    slot.failure = nullptr;
    slot.done = false;
  }

  // Stops every thread and waits for them; the walk ends at its next file.
  void StopAll() {
    {
      const std::lock_guard<std::mutex> lock(m_lock);
      m_stop = true;
    }
    m_canPush.notify_all();
    m_canTake.notify_all();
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
        skips = walk(handler.Get(), [this, &pending](const qvx_CCliWalkEntry &entry) { return Push(entry, pending); });
      } catch (...) {
        failure = std::current_exception();
      }
    }
    const std::lock_guard<std::mutex> lock(m_lock);
    m_skips = skips;
    m_walkFailure = failure;
    m_trailer = std::move(pending);
    m_walkEnded = true;
    m_canTake.notify_all();
    m_canMerge.notify_one();
  }

  bool Push(const qvx_CCliWalkEntry &entry, std::vector<qvx_CCliHeldReport> &pending) {
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_stop && m_pushed - m_merged == static_cast<long long>(m_slots.size())) {
      // Everything is handed out before the walk sleeps.
      m_canTake.notify_all();
      m_walkWaits = true;
      m_canPush.wait(lock, [this] { return m_stop || m_pushed - m_merged <= static_cast<long long>(m_slots.size()) / 2; });
      m_walkWaits = false;
    }
    if (m_stop) return false;
    Slot &slot = At(m_pushed);
    lock.unlock();
    // The slot is the walk's until it is pushed: the tally has given it back, and no worker
    // takes it before.
    slot.entry = entry;
    slot.reports.swap(pending);
    pending.clear();
    lock.lock();
    ++m_pushed;
    const long long waiting = m_pushed - m_taken;
    if (m_started < m_setup.jobs && waiting > kBacklogPerWorker * m_started) {
      ++m_started;
      m_workers.emplace_back([this] { WorkerThread(); });
    }
    if (m_sleeping > 0 && waiting >= kWakeBatch) m_canTake.notify_one();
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
        same = decider->GetLeafDescs() == m_setup.leafDescs;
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

  void Work(qvx_CCliDetectDecider &decider, qvx_CCliHoldingHandler &handler) {
    for (;;) {
      long long first, cnt;
      {
        std::unique_lock<std::mutex> lock(m_lock);
        ++m_sleeping;
        m_canTake.wait(lock, [this] { return m_stop || m_taken < m_pushed || m_walkEnded; });
        --m_sleeping;
        if (m_stop || m_taken == m_pushed) return;
        const long long waiting = m_pushed - m_taken;
        cnt = std::min(kBatchMax, std::max(1LL, waiting / (m_started - m_sleeping)));
        first = m_taken;
        m_taken += cnt;
      }
      for (long long seq = first; seq < first + cnt; ++seq) {
        Slot &slot = At(seq);
        handler.HoldIn(&slot.reports);
        try {
          decider.Decide(slot.entry, slot.decision);
        } catch (...) {
          slot.failure = std::current_exception();
        }
        handler.HoldIn(nullptr);
      }
      const std::lock_guard<std::mutex> lock(m_lock);
      for (long long seq = first; seq < first + cnt; ++seq) At(seq).done = true;
      if (m_tallyWaits && m_merged >= first && m_merged < first + cnt) m_canMerge.notify_one();
    }
  }

  // what: the failure's own words, when it was not reported.
  void FailWorker(const std::vector<qvx_CCliHeldReport> &reports, const std::string &what) {
    qvx_CUtilMsg msg("tools/qvx-ilk/parallel/cli_detect_pool.worker_not_loaded",
                     "A worker of the parallel detection could not load the configuration as the program did[1], "
                     "so detection stops here; give -j 1 to detect on one thread.");
    msg.AddInfo(m_setup.cfgPath.c_str());
    msg.AddInfo(what.empty() ? qvx_CUtilStr(" (was it changed meanwhile?)") : qvx_CUtilStr((": " + what).c_str()));
    const std::lock_guard<std::mutex> lock(m_lock);
    if (m_workerFailed) return;
    m_workerFailed = true;
    m_stop = true;
    for (const qvx_CCliHeldReport &report : reports)
      if (report.severity >= qvx_UtilMsgSevError) m_workerFailure.push_back(report);
    m_workerFailure.push_back(qvx_CCliHeldReport::Of(qvx_UtilMsgSevError, msg));
    m_canPush.notify_all();
    m_canTake.notify_all();
    m_canMerge.notify_one();
  }

  const qvx_CCliDetectPoolSetup &m_setup;
  std::vector<Slot> m_slots;
  std::thread m_walker;
  std::vector<std::thread> m_workers;

  std::mutex m_lock;
  std::condition_variable m_canPush;   // the walk waits for room in the window
  std::condition_variable m_canTake;   // workers wait for files
  std::condition_variable m_canMerge;  // the tally waits for the next file's decision
  // Sequence numbers of the files: pushed by the walk, taken by workers, merged by the tally.
  long long m_pushed = 0;
  long long m_taken = 0;
  long long m_merged = 0;
  int m_started = 0;
  int m_sleeping = 0;  // workers waiting for files
  bool m_walkWaits = false;
  bool m_tallyWaits = false;
  bool m_stop = false;
  bool m_walkEnded = false;
  bool m_workerFailed = false;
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
