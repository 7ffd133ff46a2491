#include "quorvex_util/util_snk_hash.h"

#include <chrono>
#include <cstring>

namespace {

constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kMix = 0xD6E8FEB86659FD93ull;

std::uint64_t Mix(std::uint64_t x) noexcept {
  x ^= x >> 32;
  x *= kMix;
  x ^= x >> 32;
  x *= kMix;
  x ^= x >> 32;
  return x;
}

// Each step is a bijection of the state for a given word, so two texts of one length that differ
// in a single word never meet before the final mix.
std::uint64_t Step(std::uint64_t h, std::uint64_t word) noexcept {
  h = (h ^ word) * kMul;
  return h ^ (h >> 29);
}

std::uint64_t MakeSeed() noexcept {
  const std::uint64_t clock =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  const int local = 0;
  return Mix(clock ^ Mix(reinterpret_cast<std::uintptr_t>(&local)) ^
             Mix(reinterpret_cast<std::uintptr_t>(&MakeSeed) * kMul));
}

}  // namespace

std::uint32_t qvx_UtilSnkHash(const char *text, int len, std::uint64_t seed) noexcept {
  std::uint64_t h = seed ^ (static_cast<std::uint64_t>(len) * kMix);
  while (len >= 8) {
    std::uint64_t word;
    std::memcpy(&word, text, 8);
    h = Step(h, word);
    text += 8;
    len -= 8;
  }
  if (len > 0) {
    std::uint64_t word = 0;
    std::memcpy(&word, text, static_cast<std::size_t>(len));
    h = Step(h, word);
  }
  return static_cast<std::uint32_t>(Mix(h));
}

std::uint64_t qvx_UtilSnkHashSeed() noexcept {
  static const std::uint64_t seed = MakeSeed();
  return seed;
}
