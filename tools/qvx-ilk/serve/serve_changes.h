// qvx_CServeChanges: what changed in the project, for the page's long poll, kept on the
// session's thread. Each batch of changes gets the next sequence number; a page asks for the
// changes after the number it has seen (Wait) and is answered at once when there are some,
// else when the next batch comes or, with none, after qvx_ServeWaitSeconds (Expire, called by
// the session's thread about once a second). The answer is {"seq": N, "changes": [...]} with
// "reset": true when the page is so far behind that the changes it missed are no longer kept
// (it then loads everything again).
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <vector>

#include <nlohmann/json.hpp>

#include "serve_http.h"

constexpr int qvx_ServeWaitSeconds = 20;

class qvx_CServeChanges {
 public:
  qvx_CServeChanges() : m_seq(0) {}

  void Add(const nlohmann::ordered_json &changes);
  void Wait(long long since, qvx_TServeReply reply);
  void Expire();
  // Drops every waiting reply unanswered (the server stops).
  void DropAll() { m_waiters.clear(); }
  // Any thread; the rest on the session's.
  long long GetSeq() const { return m_seq.load(); }

 private:
  struct Waiter {
    long long since;
    qvx_TServeReply reply;
    std::chrono::steady_clock::time_point deadline;
  };
  qvx_CServeResponse Answer(long long since) const;

  std::atomic<long long> m_seq;
  std::deque<std::pair<long long, nlohmann::ordered_json>> m_batches;  // the latest, by sequence
  std::vector<Waiter> m_waiters;
};
