// Work on whole streams.
#pragma once

#include "quorvex_util/util_api.h"
#include "quorvex_util/util_stream.h"

class QVX_UTIL_API qvx_CUtilStreamWork {
 public:
  // Copies the whole content of src into dest, in one write when src holds it in memory
  // (GetMemContent), else read by read. On any failure (a null stream, a failed read or write,
  // a source or destination that had failed before) answers false, reported, and puts dest
  // into its failed state, so that a destination file discards the partial copy at Close.
  // Neither stream is closed.
  static bool CopyComplete(qvx_CUtilStream *dest, qvx_CUtilStream *src);
};
