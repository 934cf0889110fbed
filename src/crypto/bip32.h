#pragma once
// BIP-32 hierarchical deterministic private keys on secp256k1: the master key of a seed and child
// keys along a path such as "m/44'/60'/0'/0/0".
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "crypto/secret.h"

namespace corvelle::crypto {

// Indices from this value up are hardened (written with a ' in a path).
inline constexpr std::uint32_t kHardened = 0x80000000u;

// A private key with its chain code; both are wiped when the object goes away.
struct ExtendedKey {
  PrivateKey key;
  Secret<32> chain_code;
};

// HMAC-SHA512 keyed "Bitcoin seed" over the seed (16 to 64 bytes, else std::invalid_argument).
// Throws std::runtime_error in the (vanishingly rare) case that the result is not a valid key,
// which BIP-32 says to refuse.
ExtendedKey master_key(std::span<const std::uint8_t> seed);

// The child at `index` (hardened when index >= kHardened). Throws std::runtime_error when the
// child is invalid (BIP-32: the caller would go on with the next index; a fixed path cannot).
ExtendedKey derive_child(const ExtendedKey& parent, std::uint32_t index);

// "m" followed by "/<n>" or "/<n>'" steps, n a decimal number below 2^31. Throws
// std::invalid_argument for any other text.
std::vector<std::uint32_t> parse_path(std::string_view path);

// The key at the path below the master key.
ExtendedKey derive_path(const ExtendedKey& master, std::string_view path);

}  // namespace corvelle::crypto
