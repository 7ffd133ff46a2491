// String helpers.
#pragma once

#include "quorvex_util/util_api.h"
#include "quorvex_util/util_str.h"

// Flags of StrOfIntps.
constexpr int qvx_UtilStrIntPlusSign = 1;  // write '+' before a positive value

class QVX_UTIL_API qvx_CUtilStrUtil {
 public:
  // The value in decimal, with at least minDigits digits (zero-padded) and, with
  // qvx_UtilStrIntPlusSign in flags, a '+' before a positive value.
  //   StrOfIntps(-7, 0, 0) == "-7";  StrOfIntps(7, 3, qvx_UtilStrIntPlusSign) == "+007"
  static qvx_CUtilStr StrOfIntps(int value, int minDigits, int flags);
};
