#pragma once
// Legacy (untyped, gas-price) Ethereum transactions signed under EIP-155, which binds the
// signature to one chain so it cannot be replayed on another.
#include <cstdint>
#include <optional>
#include <span>

#include "crypto/keccak.h"
#include "crypto/secp256k1.h"
#include "eth/address.h"
#include "eth/hex.h"
#include "eth/uint256.h"

namespace corvelle::eth {

struct LegacyTransaction {
  uint256 nonce = 0;
  uint256 gas_price = 0;
  uint256 gas = 0;
  std::optional<Address> to;  // none: contract creation
  uint256 value = 0;
  Bytes data;
  std::uint64_t chain_id = 1;
};

struct SignedTransaction {
  Bytes raw;              // what eth_sendRawTransaction takes
  crypto::Hash256 hash;   // Keccak-256 of raw: the transaction hash
};

// A transaction read back from its raw signed bytes, with the signer recovered from the signature.
struct DecodedTransaction {
  LegacyTransaction transaction;
  uint256 v = 0;
  crypto::Hash256 r{};
  crypto::Hash256 s{};
  Address sender{};
};

// Keccak-256 of RLP[nonce, gas price, gas, to, value, data, chain id, 0, 0].
crypto::Hash256 signing_hash(const LegacyTransaction& tx);

// Signs with the 32-byte private key: raw = RLP[the six fields, v, r, s] with
// v = chain id * 2 + 35 + recovery id (37 or 38 on chain 1). Throws std::invalid_argument for an
// invalid private key.
SignedTransaction sign_transaction(const LegacyTransaction& tx, std::span<const std::uint8_t, 32> private_key);

// Reads raw bytes of a signed EIP-155 legacy transaction and recovers its sender. Throws
// std::invalid_argument for bytes that are not such a transaction (malformed RLP, not nine
// fields, a "to" that is neither empty nor 20 bytes, a v without a chain id, a bad signature).
DecodedTransaction decode_signed_transaction(std::span<const std::uint8_t> raw);

}  // namespace corvelle::eth
