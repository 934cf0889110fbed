#pragma once
// Contract ABI encoding for the three ERC-20 calls the wallet makes, and the reading of their
// one-word replies.
#include <array>
#include <cstdint>
#include <string_view>

#include "eth/address.h"
#include "eth/hex.h"
#include "eth/uint256.h"

namespace corvelle::eth {

using Selector = std::array<std::uint8_t, 4>;
using Word = std::array<std::uint8_t, 32>;

// The first 4 bytes of the Keccak-256 hash of a canonical signature such as "transfer(address,uint256)".
Selector function_selector(std::string_view signature);

// A uint256 as a 32-byte big-endian word.
Word uint_word(const uint256& value);
// An address right-aligned in a 32-byte word.
Word address_word(const Address& address);

// Call data of decimals(), balanceOf(owner) and transfer(to, amount).
Bytes erc20_decimals_call();
Bytes erc20_balance_of_call(const Address& owner);
Bytes erc20_transfer_call(const Address& to, const uint256& amount);

// The uint256 in an eth_call reply: "0x" followed by exactly 64 hex digits. Anything else, such as
// the "0x" that an address without contract code answers, throws std::invalid_argument.
uint256 decode_uint_word(std::string_view reply);

}  // namespace corvelle::eth
