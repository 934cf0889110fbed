#pragma once
// Bytes from the operating system's secure random source.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace corvelle::crypto {

void random_bytes(std::span<std::uint8_t> out);
std::vector<std::uint8_t> random_bytes(std::size_t n);

}  // namespace corvelle::crypto
