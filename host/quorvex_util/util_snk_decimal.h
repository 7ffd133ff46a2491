// The conversion of a decimal m * 10^e10 to the nearest double, in integer arithmetic (so
// alike with SSE2 and with the x87 unit of the 32-bit build), for the text reader's floats.
// Internal to quorvex_util.
//
// It answers false, and leaves the conversion to a full parser (from_chars), for what it does
// not decide: exponents beyond qvx_UtilSnkDecimalMaxExp either way, results that would be
// subnormal or infinite, and the rare products too close to a halfway point to round from
// 128 bits. When it answers true, *out is the correctly rounded double of the exact decimal.
//
// The method multiplies the mantissa by a 128-bit approximation of 10^e10 and rounds the top
// bits (Eisel and Lemire): a handful of multiplications whatever the digits, where a general
// parser works digit by digit, and no branch that depends on them but a rare one. (A division by
// an exact power of ten, exact for short mantissas, would be no faster and branch on the
// mantissa's size.)
#pragma once

#include <cstdint>

#include <cstring>

// The largest |e10| that the table of powers covers.
constexpr int qvx_UtilSnkDecimalMaxExp = 64;

// For each q in -qvx_UtilSnkDecimalMaxExp..qvx_UtilSnkDecimalMaxExp, 5^q as a 128-bit number
// scaled into [2^127, 2^128) (util_snk_decimal.cpp says how it is rounded), at index q + MaxExp.
struct qvx_CUtilSnkDecimalPowers {
  struct Pow {
    std::uint64_t hi;
    std::uint64_t lo;
  } pow[2 * qvx_UtilSnkDecimalMaxExp + 1];
};
extern const qvx_CUtilSnkDecimalPowers qvx_UtilSnkDecimalPowers;

// The conversion runs once per float that the reader reads: it is defined here so that the
// reader's loop takes it inline. m below 2^64; m == 0 answers a zero of the sign.
inline bool qvx_UtilSnkDecimalToDouble(std::uint64_t m, int e10, bool neg, double *out) noexcept {
  if (m == 0) {
    *out = neg ? -0.0 : 0.0;
    return true;
  }
  if (e10 < -qvx_UtilSnkDecimalMaxExp || e10 > qvx_UtilSnkDecimalMaxExp) return false;
  const qvx_CUtilSnkDecimalPowers::Pow &pow = qvx_UtilSnkDecimalPowers.pow[e10 + qvx_UtilSnkDecimalMaxExp];
#if defined(__GNUC__)
  const int lz = __builtin_clzll(m);
#else
  int lz = 0;
  for (std::uint64_t bit = std::uint64_t{1} << 63; !(m & bit); bit >>= 1) ++lz;
#endif
  const std::uint64_t w = m << lz;
  // 64 x 64 -> 128 bits.
  struct U128 {
    std::uint64_t hi, lo;
  };
  auto mul = [](std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return U128{static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
    const std::uint64_t a0 = static_cast<std::uint32_t>(a), a1 = a >> 32;
    const std::uint64_t b0 = static_cast<std::uint32_t>(b), b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t mid = (p00 >> 32) + static_cast<std::uint32_t>(p01) + static_cast<std::uint32_t>(p10);
    return U128{p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), mid << 32 | static_cast<std::uint32_t>(p00)};
#endif
  };
  // The top 64 bits of the product decide unless its low 9 bits (those below a double's 53 and
  // the two rounding bits) are all ones: then the power's lower half may carry into them.
  U128 product = mul(w, pow.hi);
  if ((product.hi & 0x1FF) == 0x1FF) {
    const U128 tail = mul(w, pow.lo);
    product.lo += tail.hi;
    if (product.lo < tail.hi) ++product.hi;
    if ((product.hi & 0x1FF) == 0x1FF && product.lo == ~std::uint64_t{0}) return false;
  }
  const int upper = static_cast<int>(product.hi >> 63);
  const int shift = upper + 9;
  std::uint64_t mantissa = product.hi >> shift;
  // floor(e10 * log2(10)) + 63, the exponent of the product, biased as a double's.
  int exp2 = ((217706 * e10) >> 16) + 63 + upper - lz + 1023;
  if (exp2 <= 0) return false;  // subnormal
  // Exactly halfway (possible only for small exponents, where the product is exact): to even.
  if (product.lo <= 1 && e10 >= -4 && e10 <= 23 && (mantissa & 3) == 1 && (mantissa << shift) == product.hi)
    mantissa &= ~std::uint64_t{1};
  mantissa += mantissa & 1;
  mantissa >>= 1;
  if (mantissa >= (std::uint64_t{2} << 52)) {
    mantissa = std::uint64_t{1} << 52;
    ++exp2;
  }
  if (exp2 >= 0x7FF) return false;  // beyond the largest double
  const std::uint64_t bits = (mantissa & ~(std::uint64_t{1} << 52)) | static_cast<std::uint64_t>(exp2) << 52 |
                             (neg ? std::uint64_t{1} << 63 : 0);
  std::memcpy(out, &bits, sizeof bits);
  return true;
}
