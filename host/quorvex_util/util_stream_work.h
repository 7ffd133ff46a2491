// Work on whole streams.
#pragma once

#include "quorvex_util/util_api.h"
#include "quorvex_util/util_stream.h"

class QVX_UTIL_API qvx_CUtilStreamWork {
 public:
  // Copies the whole content of src into dest. On any failure (a null stream, a failed read or
  // write) answers false, reported, and puts dest into its failed state, so that a destination
  // file discards the partial copy at Close.
  static bool CopyComplete(qvx_CUtilStream *dest, qvx_CUtilStream *src);
};
