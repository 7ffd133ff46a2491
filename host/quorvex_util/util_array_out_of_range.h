// qvx_CUtilArrayOutOfRange: the message thrown by qvx_CUtilArray and qvx_CUtilPtrArray for an
// index out of range. Ident "util/cont/util_array.idx_out_of_range"; infos, in order: "" (no
// location), "?" (the element type, which the template does not name), the function name, the
// element count and the index as text.
#pragma once

#include "quorvex_util/util_api.h"
#include "quorvex_util/util_msg.h"

class QVX_UTIL_API qvx_CUtilArrayOutOfRange : public qvx_CUtilMsg {
 public:
  qvx_CUtilArrayOutOfRange();
  ~qvx_CUtilArrayOutOfRange() override;
};
