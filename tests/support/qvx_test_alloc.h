// The counting allocator that every test program installs in the host's allocation pointers,
// once for the whole process, before anything is allocated. It keeps the size of every live
// block in a side table (not a header in front of the block, so that a block freed by the wrong
// side or twice is caught at once, and the program aborts with the address), tells new blocks
// from array blocks, and can fail the k-th allocation from now for allocation-failure tests.
// It may be called from several threads at once (one lock); the k-th allocation then counts
// over all of them.
#pragma once

#include <cstdint>

namespace qvx_test {

void InstallCountingAllocator();

std::int64_t LiveBytes();
std::int64_t LiveBlocks();
// Allocation requests made so far, failed ones included.
std::int64_t AllocCnt();

// Makes the k-th allocation request from now (1-based) answer null; 0 fails none. With
// failAllAfter, every request from the k-th on fails.
void FailAllocationAt(std::int64_t k, bool failAllAfter = false);
// Allocation requests that were made to fail so far.
std::int64_t FailedCnt();

// Fails the k-th allocation for the life of the object, then restores normal allocation.
class ScopedAllocFailure {
 public:
  explicit ScopedAllocFailure(std::int64_t k, bool failAllAfter = false) { FailAllocationAt(k, failAllAfter); }
  ~ScopedAllocFailure() { FailAllocationAt(0); }
  ScopedAllocFailure(const ScopedAllocFailure &) = delete;
  ScopedAllocFailure &operator=(const ScopedAllocFailure &) = delete;
};

}  // namespace qvx_test
