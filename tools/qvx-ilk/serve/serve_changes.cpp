/*
 * Numbers each non-empty batch of changes and parks the polls that are already up to date; Add
 * answers all of those at once and Expire the ones past their deadline, so a parked poll's since
 * equals m_seq.
 */
#include "serve_changes.h"

namespace {

constexpr std::size_t kBatchesKept = 256;

}  // namespace

qvx_CServeResponse qvx_CServeChanges::Answer(long long since) const {
  nlohmann::ordered_json changes = nlohmann::ordered_json::array();
  // The first batch the page still needs is since + 1. After 300 batches the deque holds 45 to
  // 300: since 44 gets them all, while since 43 has missed number 44 and is told to reset.
  const bool reset = since < m_seq && (m_batches.empty() || m_batches.front().first > since + 1);
  for (const auto &batch : m_batches)
    if (batch.first > since)
      for (const auto &change : batch.second) changes.push_back(change);
  qvx_CServeResponse response;
  response.body = nlohmann::ordered_json({{"seq", m_seq.load()}, {"reset", reset}, {"changes", std::move(changes)}})
                      .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  return response;
}

void qvx_CServeChanges::Add(const nlohmann::ordered_json &changes) {
  if (changes.empty()) return;
  m_batches.emplace_back(++m_seq, changes);
  if (m_batches.size() > kBatchesKept) m_batches.pop_front();
  std::vector<Waiter> waiters;
  // Emptied before the replies go out, so that a reply which calls Wait again does not alter the
  // list being walked.
  waiters.swap(m_waiters);
  for (Waiter &waiter : waiters) waiter.reply(Answer(waiter.since));
}

void qvx_CServeChanges::Wait(long long since, qvx_TServeReply reply) {
  // A page that knows a later number than this run has seen is from an earlier run.
  if (since < m_seq || since > m_seq) {
    // -1 lies before every batch, so Answer sets reset.
    reply(Answer(since > m_seq ? -1 : since));
    return;
  }
  m_waiters.push_back(Waiter{since, std::move(reply), std::chrono::steady_clock::now() + std::chrono::seconds(qvx_ServeWaitSeconds)});
}

void qvx_CServeChanges::Expire() {
  const auto now = std::chrono::steady_clock::now();
  for (auto it = m_waiters.begin(); it != m_waiters.end();) {
    if (it->deadline <= now) {
      it->reply(Answer(it->since));
      it = m_waiters.erase(it);
    } else {
      ++it;
    }
  }
}
