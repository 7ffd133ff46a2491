#include "cli_pool_alloc.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "quorvex_sys/sys_alloc.h"

#if defined(__GLIBC__)
#  include <malloc.h>
#endif

namespace {

constexpr std::size_t kHeader = 16;  // keeps blocks aligned as malloc's are
constexpr std::size_t kGrain = 16;
constexpr std::size_t kSmallCnt = 32;  // classes of 16, 32, ... 512 bytes
// Then classes of 1, 2, ... 64 KB, in slabs of their own size: a document's bytes and its
// store's arrays, which malloc's bins took a tenth of a scan's instructions to hand out.
constexpr std::size_t kMediumCnt = 7;
constexpr std::size_t kClassCnt = kSmallCnt + kMediumCnt;
constexpr std::size_t kMediumMax = std::size_t(1024) << (kMediumCnt - 1);
constexpr std::uint32_t kLarge = 0xFFFFFFFFu;
constexpr std::size_t kSlabSize = 64 * 1024;
constexpr std::size_t kMediumSlabSize = 256 * 1024;

// The bytes a block of class cls holds, its header apart.
constexpr std::size_t PayloadOf(std::size_t cls) {
  return cls < kSmallCnt ? (cls + 1) * kGrain : std::size_t(1024) << (cls - kSmallCnt);
}

std::size_t ClassOf(std::size_t size) {
  if (size <= kSmallCnt * kGrain) return (size - 1) / kGrain;
  std::size_t cls = kSmallCnt;
  while (PayloadOf(cls) < size) ++cls;
  return cls;
}

struct FreeBlock {
  FreeBlock *next;
};

thread_local FreeBlock *t_free[kClassCnt];

// Every slab of every thread, linked through a header in front of it: the process holds them
// all to its end, also those of a worker that has ended (whose free lists went with it), and a
// leak checker sees them so.
struct Slab {
  Slab *next;
};
std::atomic<Slab *> g_slabs{nullptr};

// list: the calling thread's free list of class cls.
void *Carve(std::size_t cls, FreeBlock *&list) {
  const std::size_t blockSize = kHeader + PayloadOf(cls);
  const std::size_t slabSize = cls < kSmallCnt ? kSlabSize : kMediumSlabSize;
  Slab *held = static_cast<Slab *>(std::malloc(kHeader + slabSize));
  if (!held) return nullptr;
  held->next = g_slabs.load(std::memory_order_relaxed);
  while (!g_slabs.compare_exchange_weak(held->next, held, std::memory_order_relaxed)) {
  }
  char *slab = reinterpret_cast<char *>(held) + kHeader;
  // The first block is the caller's; the rest of the slab goes onto the free list.
  for (std::size_t at = blockSize; at + blockSize <= slabSize; at += blockSize) {
    FreeBlock *block = reinterpret_cast<FreeBlock *>(slab + at);
    block->next = list;
    list = block;
  }
  return slab;
}

void *PoolNew(std::size_t size) {
  if (size == 0) size = 1;
  if (size > kMediumMax) {
    if (size > SIZE_MAX - kHeader) return nullptr;
    char *mem = static_cast<char *>(std::malloc(kHeader + size));
    if (!mem) return nullptr;
    *reinterpret_cast<std::uint32_t *>(mem) = kLarge;
    return mem + kHeader;
  }
  const std::size_t cls = ClassOf(size);
  FreeBlock *&list = t_free[cls];
  char *mem;
  if (list) {
    mem = reinterpret_cast<char *>(list);
    list = list->next;
  } else {
    mem = static_cast<char *>(Carve(cls, list));
    if (!mem) return nullptr;
  }
  *reinterpret_cast<std::uint32_t *>(mem) = static_cast<std::uint32_t>(cls);
  return mem + kHeader;
}

void PoolDelete(void *ptr) {
  if (!ptr) return;
  char *mem = static_cast<char *>(ptr) - kHeader;
  const std::uint32_t cls = *reinterpret_cast<std::uint32_t *>(mem);
  if (cls == kLarge) {
    std::free(mem);
    return;
  }
  FreeBlock *&list = t_free[cls];
  FreeBlock *block = reinterpret_cast<FreeBlock *>(mem);
  block->next = list;
  list = block;
}

}  // namespace

void qvx_CliInstallPoolAllocator() {
#if defined(__GLIBC__)
  // Large blocks (a document's bytes, a tree's arrays) get mappings of their own, given back to
  // the system when freed. glibc otherwise raises this threshold after the first large block is
  // freed, and a document read twice (by detection, then by the command) held the memory of
  // both reads.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
#if defined(__SANITIZE_ADDRESS__)
  return;  // the sanitizer watches malloc's blocks; inside a slab it would see nothing
#endif
  qvx_SysNewFunc = PoolNew;
  qvx_SysNewArrayFunc = PoolNew;
  qvx_SysDeleteFunc = PoolDelete;
  qvx_SysDeleteArrayFunc = PoolDelete;
}
