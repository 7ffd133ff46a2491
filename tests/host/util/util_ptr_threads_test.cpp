// Counted objects shared by threads: references added and dropped on all of them at once. The
// counts must not lose an update (the object would be freed while in use, or never), and the
// thread that drops the last reference destroys it.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "quorvex_util/util_ptr.h"

namespace {

class Watched : public qvx_CUtilPtrBase {
 public:
  explicit Watched(std::atomic<int> &destroyed) : m_destroyed(destroyed) {}
  ~Watched() override { ++m_destroyed; }

 private:
  std::atomic<int> &m_destroyed;
};

TEST(UtilPtrThreads, ReferencesOnManyThreadsAtOnceKeepTheCountExact) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 20000;
  std::atomic<int> destroyed{0};
  const int liveBefore = qvx_CUtilPtrBase::GetLiveCnt();
  {
    const qvx_CUtilPtr<Watched> shared(new Watched(destroyed));
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&] {
        while (!go) std::this_thread::yield();
        for (int i = 0; i < kRounds; ++i) {
          qvx_CUtilPtr<Watched> copy = shared;
          qvx_CUtilPtr<Watched> other = copy;
          // Objects of one's own, made and freed beside the shared one, move the live count too.
          const qvx_CUtilPtr<Watched> own(new Watched(destroyed));
        }
      });
    go = true;
    for (std::thread &thread : threads) thread.join();
    EXPECT_EQ(shared->GetRefCnt(), 1);
    EXPECT_EQ(destroyed.load(), kThreads * kRounds);
    EXPECT_EQ(qvx_CUtilPtrBase::GetLiveCnt(), liveBefore + 1);
  }
  EXPECT_EQ(destroyed.load(), kThreads * kRounds + 1);
  EXPECT_EQ(qvx_CUtilPtrBase::GetLiveCnt(), liveBefore);
}

TEST(UtilPtrThreads, TheLastReferenceDestroysTheObjectOnItsOwnThread) {
  std::atomic<int> destroyed{0};
  qvx_CUtilPtr<Watched> mine(new Watched(destroyed));
  qvx_CUtilPtr<Watched> theirs = mine;
  std::thread other([&theirs, &destroyed] {
    // Waits until the main thread has let go, then drops the last reference.
    while (theirs->GetRefCnt() != 1) std::this_thread::yield();
    EXPECT_EQ(destroyed.load(), 0);
    theirs = nullptr;
    EXPECT_EQ(destroyed.load(), 1);
  });
  mine = nullptr;
  other.join();
  EXPECT_EQ(destroyed.load(), 1);
}

}  // namespace
