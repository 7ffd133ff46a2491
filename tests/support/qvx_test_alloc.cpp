/*
 * Serves the host's allocation pointers from malloc and records each block's address, size and
 * kind in a hash table. A request first passes the failure countdown, then malloc, then the table;
 * a delete must find its entry there before the memory is freed, and aborts otherwise. One mutex
 * covers table, counts and countdown. The table itself comes straight from calloc, so it is
 * neither counted nor able to re-enter the lock.
 */
#include "qvx_test_alloc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "quorvex_sys/sys_alloc.h"

namespace qvx_test {
namespace {

// Open addressing, linear probing; a slot with key 0 is free and 1 marks a removed entry.
struct Slot {
  std::uintptr_t key;
  std::size_t size;
  bool isArray;
};

// One lock over the table and the counts: tests of work on several threads allocate from all of
// them at once.
std::mutex g_lock;
Slot *g_slots = nullptr;
std::size_t g_cap = 0;
std::size_t g_used = 0;  // live entries and removed marks
std::int64_t g_liveBytes = 0;
std::int64_t g_liveBlocks = 0;
std::int64_t g_allocCnt = 0;
std::int64_t g_failAt = 0;
bool g_failAllAfter = false;
std::int64_t g_failedCnt = 0;

constexpr std::uintptr_t kRemoved = 1;

[[noreturn]] void Die(const char *what, void *mem) {
  std::fprintf(stderr, "counting allocator: %s %p\n", what, mem);
  std::fflush(stderr);
  std::abort();
}

// Needs a nonzero g_cap: Insert grows the empty table first, and Remove tests for it.
std::size_t SlotOf(std::uintptr_t key) { return (key >> 4) * 0x9E3779B97F4A7C15ull % g_cap; }

void Rehash(std::size_t cap) {
  Slot *old = g_slots;
  const std::size_t oldCap = g_cap;
  g_slots = static_cast<Slot *>(std::calloc(cap, sizeof(Slot)));
  if (!g_slots) Die("cannot grow its table at", nullptr);
  g_cap = cap;
  g_used = 0;
  for (std::size_t i = 0; i < oldCap; ++i) {
    if (old[i].key <= kRemoved) continue;
    std::size_t at = SlotOf(old[i].key);
    while (g_slots[at].key) at = (at + 1) % g_cap;
    g_slots[at] = old[i];
    ++g_used;
  }
  std::free(old);
}

// Room for live entries four times over: a rehash drops the removed marks, so that a long run
// of allocations and frees (a fuzzer's) keeps the table at the size of what is live.
std::size_t CapFor(std::size_t live) {
  // With 255 live entries 1024 slots suffice; with 256 the bound is 1028 and the result 2048.
  std::size_t cap = 1024;
  while (cap < 4 * (live + 1)) cap *= 2;
  return cap;
}

void Insert(void *mem, std::size_t size, bool isArray) {
  // At most half the slots are ever in use, so every probe meets a free one and ends. With 1024
  // slots, 512 used and 100 of them live, the rehash keeps the size and drops 412 marks.
  if ((g_used + 1) * 2 > g_cap) Rehash(CapFor(static_cast<std::size_t>(g_liveBlocks)));
  const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(mem);
  std::size_t at = SlotOf(key);
  while (g_slots[at].key > kRemoved) at = (at + 1) % g_cap;
  // A reused removed slot is already included in g_used.
  if (g_slots[at].key == 0) ++g_used;
  g_slots[at] = Slot{key, size, isArray};
  g_liveBytes += static_cast<std::int64_t>(size);
  ++g_liveBlocks;
}

void Remove(void *mem, bool isArray) {
  const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(mem);
  if (g_cap) {
    for (std::size_t at = SlotOf(key); g_slots[at].key; at = (at + 1) % g_cap) {
      if (g_slots[at].key != key) continue;
      if (g_slots[at].isArray != isArray)
        Die(isArray ? "array delete of a block made by plain new:" : "plain delete of a block made by array new:", mem);
      g_liveBytes -= static_cast<std::int64_t>(g_slots[at].size);
      --g_liveBlocks;
      // Marked, not zeroed: a zero would end the probe early for entries stored further along, and
      // their deletes would abort.
      g_slots[at].key = kRemoved;
      return;
    }
  }
  Die("free of a block it did not hand out (or freed twice):", mem);
}

bool ShouldFail() {
  ++g_allocCnt;
  if (g_failAt <= 0) return false;
  // With k = 3 two requests pass and the third brings the countdown to 0, which switches it off
  // unless failAllAfter sets it back to 1.
  if (--g_failAt == 0) {
    if (g_failAllAfter) g_failAt = 1;
    ++g_failedCnt;
    return true;
  }
  return false;
}

void *CountedNew(std::size_t size, bool isArray) {
  const std::lock_guard<std::mutex> lock(g_lock);
  if (ShouldFail()) return nullptr;
  // A request for zero bytes still gets a block of its own, recorded with size 0.
  void *mem = std::malloc(size ? size : 1);
  if (mem) Insert(mem, size, isArray);
  return mem;
}

void *CountedNewObj(std::size_t size) { return CountedNew(size, false); }
void *CountedNewArray(std::size_t size) { return CountedNew(size, true); }

void CountedDelete(void *mem, bool isArray) {
  if (!mem) return;
  const std::lock_guard<std::mutex> lock(g_lock);
  // Comes before the free, so that a foreign or mismatched pointer aborts without reaching it.
  Remove(mem, isArray);
  std::free(mem);
}

void CountedDeleteObj(void *mem) { CountedDelete(mem, false); }
void CountedDeleteArray(void *mem) { CountedDelete(mem, true); }

}  // namespace

void InstallCountingAllocator() {
  // Blocks handed out before this point are not in the table, and deleting one afterwards aborts.
  qvx_SysNewFunc = CountedNewObj;
  qvx_SysNewArrayFunc = CountedNewArray;
  qvx_SysDeleteFunc = CountedDeleteObj;
  qvx_SysDeleteArrayFunc = CountedDeleteArray;
}

std::int64_t LiveBytes() {
  const std::lock_guard<std::mutex> lock(g_lock);
  return g_liveBytes;
}
std::int64_t LiveBlocks() {
  const std::lock_guard<std::mutex> lock(g_lock);
  return g_liveBlocks;
}
std::int64_t AllocCnt() {
  const std::lock_guard<std::mutex> lock(g_lock);
  return g_allocCnt;
}
std::int64_t FailedCnt() {
  const std::lock_guard<std::mutex> lock(g_lock);
  return g_failedCnt;
}

void FailAllocationAt(std::int64_t k, bool failAllAfter) {
  const std::lock_guard<std::mutex> lock(g_lock);
  // Replaces a countdown still running; the counts of requests and failures carry on.
  g_failAt = k;
  g_failAllAfter = failAllAfter;
}

}  // namespace qvx_test
