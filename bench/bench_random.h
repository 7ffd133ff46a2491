// The benchmarks' generators' random numbers: a 64-bit linear congruential generator, so that
// the same seed makes the same documents on every machine and library.
#pragma once

#include <cstdint>

class qvx_CBenchRandom {
 public:
  explicit qvx_CBenchRandom(std::uint64_t seed) : m_state(seed) {}
  // 0 <= answer < bound.
  unsigned Below(unsigned bound) {
    m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>((m_state >> 33) % bound);
  }

 private:
  std::uint64_t m_state;
};
