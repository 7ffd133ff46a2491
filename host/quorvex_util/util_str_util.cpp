/*
 * Formats an int by collecting its digits last to first, then writing sign, zero padding and
 * reversed digits.
 */
#include "quorvex_util/util_str_util.h"

#include "quorvex_util/util_str_buf.h"

qvx_CUtilStr qvx_CUtilStrUtil::StrOfIntps(int value, int minDigits, int flags) {
  char digits[16];
  int cnt = 0;
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    digits[cnt++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (minDigits > 64) minDigits = 64;
  qvx_CUtilStrBuf out;
  if (value < 0)
    out.Append('-');
  else if (value > 0 && (flags & qvx_UtilStrIntPlusSign))
    out.Append('+');
  // The sign is not counted as a digit: -7 with minDigits 3 gives "-007".
  for (int pad = cnt; pad < minDigits; ++pad) out.Append('0');
  while (cnt) out.Append(digits[--cnt]);
  return out.ToStr();
}
