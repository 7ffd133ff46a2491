/*
 * Writes the failed check to stderr and flushes, since abort need not flush streams.
 */
#include "quorvex_sys/sys_assert.h"

#include <cstdio>
#include <cstdlib>

void qvx_SysAssertFailed(const char *file, int line, const char *expr) {
  std::fprintf(stderr, "%s:%d: fatal: check failed: %s [sys/sys_assert.failed]\n", file, line, expr);
  std::fflush(stderr);
  std::abort();
}
