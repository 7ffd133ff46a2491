/*
 * Queues jobs from other threads and runs them one at a time on the thread inside Run. Both queues
 * share one mutex and one posting counter, so their fronts can be compared by age. Stop lets the
 * job in progress finish.
 */
#include "serve_owner.h"

#include <exception>

void qvx_CServeOwner::Post(std::function<void()> job) {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopped) return;
    m_jobs.emplace_back(++m_posted, std::move(job));
  }
  m_wake.notify_one();
}

void qvx_CServeOwner::PostDocument(std::function<void()> job) {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopped) return;
    m_documents.emplace_back(++m_posted, std::move(job));
  }
  m_wake.notify_one();
}

void qvx_CServeOwner::Run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_wake.wait(lock, [this] { return m_stopped || !m_jobs.empty() || !m_documents.empty(); });
      if (m_stopped) break;
      // Documents 1 and 2 and job 3 run as 1, 3, 2: the right side still reads the flag from the
      // previous turn.
      m_documentLast = !m_documents.empty() &&
                       (m_jobs.empty() || (m_documents.front().first < m_jobs.front().first && !m_documentLast));
      auto &from = m_documentLast ? m_documents : m_jobs;
      job = std::move(from.front().second);
      from.pop_front();
    }
    try {
      job();
    } catch (const std::exception &error) {
      m_log.Line("", "error", std::string("a job of the session failed: ") + error.what(),
                 "tools/qvx-ilk/serve/serve_owner.job_failed");
    } catch (...) {
      m_log.Line("", "error", "a job of the session failed with an exception of an unknown type",
                 "tools/qvx-ilk/serve/serve_owner.job_failed");
    }
  }
  // Declared outside the locked block so that the jobs are destroyed after the unlock; a
  // destructor that posts again would otherwise deadlock on m_mutex.
  decltype(m_jobs) dropped, droppedDocuments;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    dropped.swap(m_jobs);
    droppedDocuments.swap(m_documents);
  }
}

void qvx_CServeOwner::Stop() {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = true;
  }
  m_wake.notify_all();
}

