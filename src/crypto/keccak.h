#pragma once
// Keccak-256 with the original padding, the hash Ethereum uses for addresses, transaction hashes
// and function selectors (it differs from the standardised SHA3-256).
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace corvelle::crypto {

using Hash256 = std::array<std::uint8_t, 32>;

Hash256 keccak256(std::span<const std::uint8_t> bytes);
// Hashes the text's bytes as they are (UTF-8 for Ethereum's uses).
Hash256 keccak256(std::string_view text);

}  // namespace corvelle::crypto
