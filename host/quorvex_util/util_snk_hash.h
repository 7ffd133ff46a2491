// String hashing for the snk tables (chunk field indexes, the readers' string tables). Internal
// to quorvex_util.
//
// The hash is keyed with a seed that differs from process to process, so that a document cannot
// be written to make every name land in one slot; tables bound their probing on top of that.
#pragma once

#include <cstdint>

// A 32-bit hash of len bytes at text under seed.
std::uint32_t qvx_UtilSnkHash(const char *text, int len, std::uint64_t seed) noexcept;

// This process's seed: made once from the clock and addresses that vary from run to run.
std::uint64_t qvx_UtilSnkHashSeed() noexcept;
