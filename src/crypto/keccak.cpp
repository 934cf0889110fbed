/*
 * Hashes in one call through Crypto++; the text overload only views its characters as bytes and
 * forwards to the span overload.
 */
#include "crypto/keccak.h"

#include <cryptopp/keccak.h>

namespace corvelle::crypto {

Hash256 keccak256(std::span<const std::uint8_t> bytes) {
  Hash256 out;
  CryptoPP::Keccak_256 hash;
  hash.CalculateDigest(out.data(), bytes.data(), bytes.size());
  return out;
}

Hash256 keccak256(std::string_view text) {
  return keccak256(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace corvelle::crypto
