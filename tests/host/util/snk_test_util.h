// Helpers of the snk tests: reading and writing through memory, and random trees.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "editor/editor_msg_handler.h"
#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_snk_chunk.h"

namespace snk_test {

// The name every test document is read under.
constexpr const char *kSource = "doc.snk";

// Reads bytes as a document named kSource, reporting to handler (null prints).
qvx_CUtilPtr<qvx_CUtilSnkChunk> Read(const std::string &bytes, qvx_CUtilMsgHandler *handler, bool keepPartial = false,
                                     int *formatCode = nullptr);

// Writes chunk into a memory stream; *ok (when given) tells whether WriteStream answered true.
std::string Write(qvx_CUtilSnkChunk *chunk, int formatCode, bool compact = false, qvx_CUtilMsgHandler *handler = nullptr,
                  bool *ok = nullptr);

// The tree as compact text, for failure messages.
std::string Show(qvx_CUtilSnkChunk *chunk);

struct TreeShape {
  int maxDepth = 3;
  int maxFields = 6;
  int maxVals = 5;
  // Strings may hold a zero byte (which only the binary format carries).
  bool zeroBytes = false;
};

// A random tree: every kind of value, the extreme ints and floats (inf, nan, -0.0, denormals),
// strings with quotes, escapes, UTF-8 and bytes that are no UTF-8, empty fields and chunks.
qvx_CUtilPtr<qvx_CUtilSnkChunk> RandomTree(std::mt19937 &rng, const TreeShape &shape);

// A handler that keeps every report and prints none.
qvx_CUtilPtr<qvx_CEditorMsgHandler> NewHandler();

// The first report kept by handler, as "IDENT @ INFO0"; "none" when there is none.
std::string FirstReport(const qvx_CEditorMsgHandler &handler);

}  // namespace snk_test
