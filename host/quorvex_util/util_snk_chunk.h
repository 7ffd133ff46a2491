// qvx_CUtilSnkChunk: a counted node of the structured-data (snk) tree.
#pragma once

#include "quorvex_util/util_api.h"
#include "quorvex_util/util_ptr.h"

class QVX_UTIL_API qvx_CUtilSnkChunk : public qvx_CUtilPtrBase {
 public:
  qvx_CUtilSnkChunk();
  ~qvx_CUtilSnkChunk() override;
};
