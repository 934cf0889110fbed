#pragma once
// Hexadecimal text of byte strings, as Ethereum writes keys, hashes and raw transactions.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvelle::eth {

using Bytes = std::vector<std::uint8_t>;

// Lower-case hex without a prefix.
std::string to_hex(std::span<const std::uint8_t> bytes);
// "0x" followed by lower-case hex.
std::string to_hex_prefixed(std::span<const std::uint8_t> bytes);
// Accepts an optional "0x"/"0X" prefix and either case; throws std::invalid_argument on an odd
// length or a character that is not hexadecimal.
Bytes from_hex(std::string_view text);

}  // namespace corvelle::eth
