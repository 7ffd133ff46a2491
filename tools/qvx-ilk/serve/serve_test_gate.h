// A gate for tests, which stands in for a slow read of a large document: when the environment
// variable QVX_ILK_SERVE_TEST_GATE names a FIFO, the session's thread opens it before each
// large document's job and reads it to its end, so that a test holds the thread there for as
// long as it keeps the FIFO open for writing (and knows it is held once its own open returns).
// Unset (as always outside the tests), it does nothing. POSIX only.
#pragma once

void qvx_ServeTestGate();
