// qvx_CServeIndexLock: the lock over the index's records (serve_project.h), which the request
// threads read (listings, search, counts) while the session's thread writes them (detection, the
// scan, changes on disk). Many readers at once, one writer; a writer that waits goes before the
// readers that come after it, so that a steady stream of listings never starves the scan.
//
//   { qvx_CServeIndexLock::Read read(lock); ... }    // any thread
//   { qvx_CServeIndexLock::Write write(lock); ... }  // the session's thread
#pragma once

#include <mutex>
#include <shared_mutex>

class qvx_CServeIndexLock {
 public:
  class Read {
   public:
    explicit Read(qvx_CServeIndexLock &lock) : m_lock(lock) {
      // Through the gate, which a waiting writer holds shut.
      { const std::lock_guard<std::mutex> gate(m_lock.m_gate); }
      m_lock.m_records.lock_shared();
    }
    ~Read() { m_lock.m_records.unlock_shared(); }
    Read(const Read &) = delete;
    Read &operator=(const Read &) = delete;

   private:
    qvx_CServeIndexLock &m_lock;
  };

  class Write {
   public:
    explicit Write(qvx_CServeIndexLock &lock) : m_gate(lock.m_gate), m_records(lock.m_records) {}
    Write(const Write &) = delete;
    Write &operator=(const Write &) = delete;

   private:
    std::lock_guard<std::mutex> m_gate;
    std::unique_lock<std::shared_mutex> m_records;
  };

 private:
  std::mutex m_gate;
  std::shared_mutex m_records;
};
