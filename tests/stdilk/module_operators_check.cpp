// The module's global allocation operators reach the host's allocation pointers: every form
// allocates and frees through them, the throwing form throws std::bad_alloc on a null answer,
// and the nothrow form answers null.

#include <cstdio>
#include <new>

#include "qvx_test_alloc.h"

namespace {

int g_failures = 0;

void Check(bool ok, const char *what) {
  if (ok) return;
  std::fprintf(stderr, "check failed: %s\n", what);
  ++g_failures;
}

}  // namespace

int main() {
  qvx_test::InstallCountingAllocator();

  int *one = new int(7);
  Check(qvx_test::LiveBlocks() == 1 && qvx_test::LiveBytes() == sizeof(int), "new reaches the counter");
  delete one;
  Check(qvx_test::LiveBlocks() == 0, "delete gives back through the counter");

  char *many = new char[100];
  Check(qvx_test::LiveBytes() == 100, "new[] reaches the counter");
  delete[] many;  // the counter aborts when an array block comes back through the plain delete

  int *nothrow = new (std::nothrow) int(3);
  Check(nothrow != nullptr && qvx_test::LiveBlocks() == 1, "nothrow new reaches the counter");
  ::operator delete(nothrow, sizeof(int));
  Check(qvx_test::LiveBlocks() == 0, "sized delete gives back through the counter");

  qvx_test::FailAllocationAt(1);
  Check(new (std::nothrow) int(1) == nullptr, "nothrow new answers null on failure");
  qvx_test::FailAllocationAt(1);
  bool threw = false;
  try {
    int *never = new int(1);
    delete never;
  } catch (const std::bad_alloc &) {
    threw = true;
  }
  Check(threw, "new throws std::bad_alloc on failure");
  qvx_test::FailAllocationAt(1);
  Check(new (std::nothrow) char[8] == nullptr, "nothrow new[] answers null on failure");
  Check(qvx_test::LiveBytes() == 0, "nothing left");

  if (g_failures == 0) std::printf("module operators: all forms go through the host's pointers\n");
  return g_failures == 0 ? 0 : 1;
}
