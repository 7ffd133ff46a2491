#include "quorvex_util/util_snk_decimal.h"

#include <cstring>

namespace {

// A non-negative integer of up to 512 bits in 32-bit limbs, least significant first: only for
// making the table of powers while compiling.
struct Big {
  std::uint32_t limb[16];
};
constexpr int kLimbs = 16;

constexpr int BitLen(const Big &big) {
  for (int i = kLimbs - 1; i >= 0; --i)
    for (int bit = 31; bit >= 0; --bit)
      if (big.limb[i] >> bit & 1u) return i * 32 + bit + 1;
  return 0;
}

constexpr void MulSmall(Big &big, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (int i = 0; i < kLimbs; ++i) {
    const std::uint64_t part = std::uint64_t{big.limb[i]} * factor + carry;
    big.limb[i] = static_cast<std::uint32_t>(part);
    carry = part >> 32;
  }
}

constexpr void DivSmall(Big &big, std::uint32_t divisor) {
  std::uint64_t rest = 0;
  for (int i = kLimbs - 1; i >= 0; --i) {
    const std::uint64_t part = rest << 32 | big.limb[i];
    big.limb[i] = static_cast<std::uint32_t>(part / divisor);
    rest = part % divisor;
  }
}

constexpr void AddOne(Big &big) {
  for (int i = 0; i < kLimbs && ++big.limb[i] == 0; ++i) {
  }
}

// The bits of big from bit `from` up, as the 128-bit number {hi, lo}.
constexpr void Top128(const Big &big, int from, std::uint64_t *hi, std::uint64_t *lo) {
  *hi = *lo = 0;
  for (int bit = 127; bit >= 0; --bit) {
    const int at = from + bit;
    const std::uint64_t set = at >= 0 && (big.limb[at / 32] >> (at % 32) & 1u) ? 1 : 0;
    if (bit >= 64)
      *hi |= set << (bit - 64);
    else
      *lo |= set << bit;
  }
}

// For each q in -qvx_UtilSnkDecimalMaxExp..qvx_UtilSnkDecimalMaxExp, 5^q scaled by a power of two
// into [2^127, 2^128): truncated for q >= 0, where the value is exact or only its tail is
// lost. For q < 0 the reciprocal 2^b / 5^-q: b such that the quotient has 128 bits, plus one
// (an upper bound) where 5^-q fits in 64 bits; beyond, computed with twice the bits and cut to
// 128. These are the bounds under which the rounding in qvx_UtilSnkDecimalToDouble is proven
// exact whenever it does not give up.
constexpr qvx_CUtilSnkDecimalPowers MakePowTable() {
  qvx_CUtilSnkDecimalPowers table{};
  for (int q = -qvx_UtilSnkDecimalMaxExp; q <= qvx_UtilSnkDecimalMaxExp; ++q) {
    Big five{};
    five.limb[0] = 1;
    const int k = q < 0 ? -q : q;
    for (int i = 0; i < k; ++i) MulSmall(five, 5);
    const int len = BitLen(five);
    qvx_CUtilSnkDecimalPowers::Pow &entry = table.pow[q + qvx_UtilSnkDecimalMaxExp];
    if (q >= 0) {
      Top128(five, len - 128, &entry.hi, &entry.lo);
      continue;
    }
    // len is the least z with 2^z >= 5^k, as 5^k is no power of two.
    const int b = q >= -27 ? len + 127 : 2 * len + 128;
    Big quotient{};
    quotient.limb[b / 32] = 1u << (b % 32);
    for (int i = 0; i < k; ++i) DivSmall(quotient, 5);
    AddOne(quotient);
    Top128(quotient, BitLen(quotient) - 128, &entry.hi, &entry.lo);
  }
  return table;
}

constexpr qvx_CUtilSnkDecimalPowers kPowers = MakePowTable();

constexpr bool IsPow(int q, std::uint64_t hi, std::uint64_t lo) {
  return kPowers.pow[q + qvx_UtilSnkDecimalMaxExp].hi == hi && kPowers.pow[q + qvx_UtilSnkDecimalMaxExp].lo == lo;
}
// Entries as published with the method, on either side of each rule: a wrong rule fails the build.
static_assert(IsPow(0, 0x8000000000000000u, 0), "5^0");
static_assert(IsPow(40, 0xeb194f8e1ae525fdu, 0x5dcfab0800000000u), "5^40, exact");
static_assert(IsPow(64, 0xc2781f49ffcfa6d5u, 0x3cbf6b71c76b25fbu), "5^64, truncated");
static_assert(IsPow(-1, 0xccccccccccccccccu, 0xcccccccccccccccdu), "5^-1, rounded up");
static_assert(IsPow(-27, 0x9e74d1b791e07e48u, 0x775ea264cf55347eu), "5^-27, rounded up");
static_assert(IsPow(-28, 0xfd87b5f28300ca0du, 0x8bca9d6e188853fcu), "5^-28, from twice the bits");
static_assert(IsPow(-45, 0xb6b00d69bb55c8d1u, 0x3d607b97c5fd0d22u), "5^-45, from twice the bits");

}  // namespace

extern const qvx_CUtilSnkDecimalPowers qvx_UtilSnkDecimalPowers = kPowers;
