#pragma once
// The secp256k1 operations the wallet needs, over one shared libsecp256k1 context.
//
// The context is created and randomised once, on first use; after that libsecp256k1 only reads
// it, so every function here may be called from several threads at once.
#include <array>
#include <cstdint>
#include <span>

#include "crypto/keccak.h"

namespace corvelle::crypto {

// X and Y of a public key, 32 bytes each, without the 0x04 prefix (the form Ethereum hashes).
using PublicKey = std::array<std::uint8_t, 64>;
// SEC1 compressed public key (0x02/0x03 and X), the form BIP-32 hashes.
using CompressedPublicKey = std::array<std::uint8_t, 33>;

// An ECDSA signature with the recovery id (0 to 3) that lets the public key be recovered.
struct RecoverableSignature {
  std::array<std::uint8_t, 32> r{};
  std::array<std::uint8_t, 32> s{};
  int recovery_id = 0;
};

// True for 32 bytes that are a number from 1 to the curve order minus 1.
bool is_valid_private_key(std::span<const std::uint8_t> key);

// Both throw std::invalid_argument for an invalid private key.
PublicKey public_key(std::span<const std::uint8_t, 32> private_key);
CompressedPublicKey compressed_public_key(std::span<const std::uint8_t, 32> private_key);

// key = key + tweak (mod the curve order). False, with the key left unspecified, when the tweak is
// not below the curve order or the sum is zero: BIP-32 treats that child key as invalid.
bool add_to_private_key(std::span<std::uint8_t, 32> key, std::span<const std::uint8_t, 32> tweak);

// Deterministic (RFC 6979) signature of a 32-byte hash, with s in the lower half of the order.
// Throws std::invalid_argument for an invalid private key.
RecoverableSignature sign_hash(const Hash256& hash, std::span<const std::uint8_t, 32> private_key);

// The public key that made the signature over the hash. Throws std::invalid_argument when the
// signature cannot be parsed (r or s not below the order, recovery id outside 0 to 3) or when no
// key recovers from it.
PublicKey recover_public_key(const Hash256& hash, const RecoverableSignature& signature);

}  // namespace corvelle::crypto
