#pragma once
// Ethereum addresses: derived from a public key, checked as typed, and written in the EIP-55
// checksum form (the case of each hex letter carries a bit of the address's Keccak hash).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "crypto/secp256k1.h"

namespace corvelle::eth {

using Address = std::array<std::uint8_t, 20>;

// The last 20 bytes of the Keccak-256 hash of the public key's X and Y.
Address address_from_public_key(const crypto::PublicKey& public_key);

// True for 40 hex digits, with or without "0x" in front, whose letters are all lower case, all
// upper case, or exactly in EIP-55 form. Wrong length, a non-hex character, "0X", or mixed case
// with a wrong checksum give false.
bool check_address(std::string_view text);

// True only for "0x" and the 40 digits exactly in EIP-55 form.
bool is_checksum(std::string_view text);

// "0x" and the EIP-55 form of the address.
std::string to_checksum(const Address& address);
// The EIP-55 form of a text that check_address accepts; throws std::invalid_argument otherwise.
std::string to_checksum(std::string_view text);

// The 20 bytes of a text that check_address accepts; throws std::invalid_argument otherwise.
Address parse_address(std::string_view text);

}  // namespace corvelle::eth
