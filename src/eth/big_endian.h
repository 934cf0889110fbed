#pragma once
// Unsigned integers as big-endian bytes, the byte order of RLP and ABI encoding.
#include <cstdint>
#include <span>

#include "eth/hex.h"
#include "eth/uint256.h"

namespace corvelle::eth {

// Shortest big-endian form: no leading zero bytes, zero is no bytes at all.
Bytes to_big_endian(const uint256& value);
// Up to 32 bytes (leading zeros allowed); throws std::invalid_argument for more.
uint256 from_big_endian(std::span<const std::uint8_t> bytes);

}  // namespace corvelle::eth
