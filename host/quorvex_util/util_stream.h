// qvx_CUtilStream: a counted byte stream.
#pragma once

#include "quorvex_util/util_api.h"
#include "quorvex_util/util_ptr.h"

class QVX_UTIL_API qvx_CUtilStream : public qvx_CUtilPtrBase {
 public:
  qvx_CUtilStream();
  ~qvx_CUtilStream() override;
  virtual void Close() = 0;
};
