/*
 * Builds and throws the message for a bad array index.
 */
#include "quorvex_util/util_array_out_of_range.h"

#include "quorvex_util/util_str_util.h"

qvx_CUtilArrayOutOfRange::qvx_CUtilArrayOutOfRange()
    : qvx_CUtilMsg("util/cont/util_array.idx_out_of_range",
                   "Array of element type \"[1]\". Function \"[2]\". Containing [3] elements. Index [4] is "
                   "out of range.") {}

qvx_CUtilArrayOutOfRange::~qvx_CUtilArrayOutOfRange() {}

void qvx_UtilArrayThrowOutOfRange(const char *func, int cnt, int index) {
  qvx_CUtilArrayOutOfRange msg;
  // The empty location comes first and has no number in the text, so "?" is [1], func [2], cnt [3]
  // and index [4].
  msg.AddInfo("");
  msg.AddInfo("?");
  msg.AddInfo(func);
  msg.AddInfo(qvx_CUtilStrUtil::StrOfIntps(cnt, 0, 0));
  msg.AddInfo(qvx_CUtilStrUtil::StrOfIntps(index, 0, 0));
  throw msg;
}
