// qvx_CGuiStdIlkSnkCond: one condition of a snk ilk on a field of a tested chunk, filled from one
// chunk of the ilk's "cond_array". Every value comes after its info, the place in the
// configuration that the evaluation hands out when the check belonging to it fails.
//
// A count of 0 or more demands that the field hold values of that one kind only, exactly that
// many; a negative count (-1 by default) leaves the kind untested. A non-empty string pattern
// demands a single string value that matches it by wildcard.
//
// Records live by value in the ilk's condition table (qvx_CUtilArray); nothing takes counted
// references to them. A copy starts with a count of 0 and assignment keeps the target's count
// (qvx_CUtilPtrBase); strings are shared, never copied.
#pragma once

#include <cstdint>

#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_str.h"

class qvx_CGuiStdIlkSnkCond : public qvx_CUtilPtrBase {
 public:
  qvx_CUtilStr m_fieldPathInfo;
  qvx_CUtilStr m_fieldPath;
  qvx_CUtilStr m_intCntInfo;
  std::int32_t m_intCnt = -1;
  qvx_CUtilStr m_floatCntInfo;
  std::int32_t m_floatCnt = -1;
  qvx_CUtilStr m_strCntInfo;
  std::int32_t m_strCnt = -1;
  qvx_CUtilStr m_chunkCntInfo;
  std::int32_t m_chunkCnt = -1;
  qvx_CUtilStr m_strCondPatInfo;
  qvx_CUtilStr m_strCondPat;
};
