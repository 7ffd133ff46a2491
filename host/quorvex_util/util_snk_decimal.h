// The conversion of a decimal m * 10^e10 to the nearest double, in integer arithmetic (so
// alike with SSE2 and with the x87 unit of the 32-bit build), for the text reader's floats.
// Internal to quorvex_util.
//
// It answers false, and leaves the conversion to a full parser (from_chars), for what it does
// not decide: exponents beyond qvx_UtilSnkDecimalMaxExp either way, results that would be
// subnormal or infinite, and the rare products too close to a halfway point to round from
// 128 bits. When it answers true, *out is the correctly rounded double, as from_chars gives.
//
// The method multiplies the mantissa by a 128-bit approximation of 10^e10 and rounds the top
// bits (Eisel and Lemire): a handful of multiplications whatever the digits, where a general
// parser works digit by digit, and no branch that depends on them but a rare one. (A division by
// an exact power of ten, exact for short mantissas, would be no faster and branch on the
// mantissa's size.)
#pragma once

#include <cstdint>

// The largest |e10| that the table of powers covers.
constexpr int qvx_UtilSnkDecimalMaxExp = 64;

// m below 10^19 (any 19 digits); m == 0 answers a zero of the sign.
bool qvx_UtilSnkDecimalToDouble(std::uint64_t m, int e10, bool neg, double *out) noexcept;
