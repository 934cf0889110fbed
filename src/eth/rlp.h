#pragma once
// Recursive Length Prefix encoding, the serialisation of Ethereum transactions.
#include <cstdint>
#include <span>
#include <vector>

#include "eth/hex.h"
#include "eth/uint256.h"

namespace corvelle::eth::rlp {

// A byte string.
Bytes encode_bytes(std::span<const std::uint8_t> bytes);
// An unsigned integer as its shortest big-endian bytes; zero is the empty string.
Bytes encode_uint(const uint256& value);
// A list of items that are already encoded.
Bytes encode_list(std::span<const Bytes> encoded_items);

// One decoded item: a byte string or a list.
struct Item {
  bool is_list = false;
  Bytes bytes;              // the string's bytes (strings only)
  std::vector<Item> items;  // the list's elements (lists only)

  friend bool operator==(const Item&, const Item&) = default;
};

// Decodes exactly one item filling the whole input. Strict: throws std::invalid_argument for
// truncated or trailing bytes, and for non-canonical forms (a single byte below 0x80 with a
// prefix, a long form for 55 bytes or fewer, length bytes with a leading zero), or nesting
// deeper than 32 lists.
Item decode(std::span<const std::uint8_t> encoded);
// A string item read as an integer: at most 32 bytes, no leading zero byte. Throws
// std::invalid_argument otherwise.
uint256 decode_uint(const Item& item);

}  // namespace corvelle::eth::rlp
