// qvx_CServeSlots: a few slots for the large answers of the request threads (a folder of
// thousands of files, the search, the conflicts), so that however many clients ask for them,
// only as many are built at once as leave cores free: a small answer then never waits for a
// core behind them, and the others wait here, asleep, in turn.
//
//   qvx_CServeSlots slots(4);
//   { qvx_CServeSlots::Hold hold(slots); ... build the large answer ... }
#pragma once

#include <condition_variable>
#include <mutex>

class qvx_CServeSlots {
 public:
  explicit qvx_CServeSlots(int count) : m_free(count < 1 ? 1 : count) {}

  class Hold {
   public:
    explicit Hold(qvx_CServeSlots &slots) : m_slots(slots) {
      std::unique_lock<std::mutex> lock(m_slots.m_mutex);
      m_slots.m_freed.wait(lock, [this] { return m_slots.m_free > 0; });
      --m_slots.m_free;
    }
    ~Hold() {
      {
        const std::lock_guard<std::mutex> lock(m_slots.m_mutex);
        ++m_slots.m_free;
      }
      m_slots.m_freed.notify_one();
    }
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;

   private:
    qvx_CServeSlots &m_slots;
  };

 private:
  std::mutex m_mutex;
  std::condition_variable m_freed;
  int m_free;
};
