/*
 * Blocks the calling thread on a FIFO: open waits for a writer, and the reads end once the last
 * writer closes.
 */
#include "serve_test_gate.h"

#include <cstdlib>

#if !defined(_WIN32)
#  include <fcntl.h>
#  include <unistd.h>
#endif

void qvx_ServeTestGate() {
#if !defined(_WIN32)
  static const char *const fifo = std::getenv("QVX_ILK_SERVE_TEST_GATE");
  if (!fifo || !*fifo) return;
  const int fd = ::open(fifo, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char buffer[64];
  while (::read(fd, buffer, sizeof buffer) > 0) {
  }
  ::close(fd);
#endif
}
