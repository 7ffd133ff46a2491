// SHA-1 of a run of bytes, as git names its objects and seals its index with it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

std::array<std::uint8_t, 20> qvx_CliSha1(const std::uint8_t *data, std::size_t len);
