/*
 * Computes a SHA-1 digest in one call. Block folds each 64-byte block into the five words of h, in
 * order; the padded rest follows, and the words are written out high byte first.
 */
#include "cli_sha1.h"

#include <cstring>

namespace {

// n must lie between 1 and 31, since a shift by 32 is undefined.
std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Adds to h rather than replacing it, so each block builds on those before it.
void Block(std::uint32_t h[5], const std::uint8_t *block) {
  std::uint32_t w[80];
  for (int i = 0; i < 16; ++i)
    w[i] = (std::uint32_t(block[4 * i]) << 24) | (std::uint32_t(block[4 * i + 1]) << 16) |
           (std::uint32_t(block[4 * i + 2]) << 8) | std::uint32_t(block[4 * i + 3]);
  for (int i = 16; i < 80; ++i) w[i] = Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
  for (int i = 0; i < 80; ++i) {
    std::uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    const std::uint32_t t = Rotl(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = Rotl(b, 30);
    b = a;
    a = t;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
}

}  // namespace

std::array<std::uint8_t, 20> qvx_CliSha1(const std::uint8_t *data, std::size_t len) {
  std::uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::size_t at = 0;
  for (; len - at >= 64; at += 64) Block(h, data + at);
  // The rest, a one bit, zeros and the length in bits: one block or two.
  std::uint8_t tail[128] = {};
  const std::size_t rest = len - at;
  // With nothing left over, data may be null, which memcpy does not allow.
  if (rest) std::memcpy(tail, data + at, rest);
  tail[rest] = 0x80;
  // The 0x80 byte and the eight length bytes need nine: 55 + 9 fills one block, 56 takes a second.
  const std::size_t tailLen = rest < 56 ? 64 : 128;
  const std::uint64_t bits = static_cast<std::uint64_t>(len) * 8;
  // Big-endian, in the last eight bytes: three bytes of data give 24 in tail[63].
  for (int i = 0; i < 8; ++i) tail[tailLen - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
  for (std::size_t off = 0; off < tailLen; off += 64) Block(h, tail + off);
  std::array<std::uint8_t, 20> out;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<std::uint8_t>(h[i] >> (24 - 8 * j));
  return out;
}
