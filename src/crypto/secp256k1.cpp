/*
 * Wraps libsecp256k1 for key checks, public keys, key addition, signing and recovery, all sharing
 * one lazily created, randomised context. Private keys are verified before a public key is made or
 * a hash is signed, and a bad one throws std::invalid_argument. Signing splits the library's
 * compact form into r, s and a recovery id; recovery joins them again in the same order to get the
 * signer's public key.
 */
#include "crypto/secp256k1.h"

#include <secp256k1.h>
#include <secp256k1_recovery.h>

#include <memory>
#include <stdexcept>

#include "crypto/random.h"
#include "crypto/secret.h"

namespace corvelle::crypto {
namespace {

struct ContextDeleter {
  void operator()(secp256k1_context* ctx) const { secp256k1_context_destroy(ctx); }
};

const secp256k1_context* context() {
  // Function-local static: created once, thread safe; randomisation blinds the secret-key
  // multiplications against side channels.
  static const std::unique_ptr<secp256k1_context, ContextDeleter> ctx = [] {
    // Owned from the start, so a throw below still frees the context. A throw also leaves the
    // static uninitialised, and the next call tries again.
    std::unique_ptr<secp256k1_context, ContextDeleter> c(secp256k1_context_create(SECP256K1_CONTEXT_NONE));
    if (!c) throw std::runtime_error("could not create the secp256k1 context");
    Secret<32> seed;
    random_bytes(seed.span());
    if (!secp256k1_context_randomize(c.get(), seed.data()))
      throw std::runtime_error("could not randomise the secp256k1 context");
    return c;
  }();
  return ctx.get();
}

void require_valid(std::span<const std::uint8_t, 32> private_key) {
  if (!is_valid_private_key(private_key)) throw std::invalid_argument("private key is not a valid secp256k1 key");
}

secp256k1_pubkey make_pubkey(std::span<const std::uint8_t, 32> private_key) {
  require_valid(private_key);
  secp256k1_pubkey pub;
  if (!secp256k1_ec_pubkey_create(context(), &pub, private_key.data()))
    throw std::invalid_argument("private key is not a valid secp256k1 key");
  return pub;
}

// The library writes 65 bytes: a 0x04 marker, then X and Y of 32 bytes each. Copying from the
// second byte drops the marker and keeps the 64 coordinate bytes.
PublicKey serialize_uncompressed(const secp256k1_pubkey& pub) {
  std::array<std::uint8_t, 65> full;
  // In and out parameter: it must hold the buffer's capacity before the call and receives the
  // written length.
  std::size_t len = full.size();
  secp256k1_ec_pubkey_serialize(context(), full.data(), &len, &pub, SECP256K1_EC_UNCOMPRESSED);
  PublicKey out;
  std::copy(full.begin() + 1, full.end(), out.begin());
  return out;
}

}  // namespace

bool is_valid_private_key(std::span<const std::uint8_t> key) {
  // The size test must come first, because the library reads 32 bytes whatever the span's length.
  // Zero and values from the group order upwards are refused.
  return key.size() == 32 && secp256k1_ec_seckey_verify(context(), key.data()) == 1;
}

PublicKey public_key(std::span<const std::uint8_t, 32> private_key) {
  return serialize_uncompressed(make_pubkey(private_key));
}

CompressedPublicKey compressed_public_key(std::span<const std::uint8_t, 32> private_key) {
  secp256k1_pubkey pub = make_pubkey(private_key);
  CompressedPublicKey out;
  std::size_t len = out.size();
  secp256k1_ec_pubkey_serialize(context(), out.data(), &len, &pub, SECP256K1_EC_COMPRESSED);
  return out;
}

// Replaces key with (key + tweak) mod n. False means the tweak is not below n or the sum is zero;
// the contents of key must not be used then.
bool add_to_private_key(std::span<std::uint8_t, 32> key, std::span<const std::uint8_t, 32> tweak) {
  return secp256k1_ec_seckey_tweak_add(context(), key.data(), tweak.data()) == 1;
}

RecoverableSignature sign_hash(const Hash256& hash, std::span<const std::uint8_t, 32> private_key) {
  require_valid(private_key);
  secp256k1_ecdsa_recoverable_signature sig;
  // A null nonce function selects RFC 6979, so equal inputs always give the same signature.
  if (!secp256k1_ecdsa_sign_recoverable(context(), &sig, hash.data(), private_key.data(), nullptr, nullptr))
    throw std::runtime_error("signing failed");
  std::array<std::uint8_t, 64> compact;
  RecoverableSignature out;
  secp256k1_ecdsa_recoverable_signature_serialize_compact(context(), compact.data(), &out.recovery_id, &sig);
  // The compact form is r in bytes 0 to 31 and s in bytes 32 to 63, both big-endian; the recovery
  // id is returned separately.
  std::copy(compact.begin(), compact.begin() + 32, out.r.begin());
  std::copy(compact.begin() + 32, compact.end(), out.s.begin());
  return out;
}

PublicKey recover_public_key(const Hash256& hash, const RecoverableSignature& signature) {
  // libsecp256k1 aborts on a recovery id outside 0..3 instead of failing, so check it first.
  if (signature.recovery_id < 0 || signature.recovery_id > 3)
    throw std::invalid_argument("signature recovery id must be 0 to 3");
  std::array<std::uint8_t, 64> compact;
  std::copy(signature.r.begin(), signature.r.end(), compact.begin());
  std::copy(signature.s.begin(), signature.s.end(), compact.begin() + 32);
  secp256k1_ecdsa_recoverable_signature sig;
  // Parsing refuses r or s at or above the group order; a zero passes here and fails in the
  // recovery below.
  if (!secp256k1_ecdsa_recoverable_signature_parse_compact(context(), &sig, compact.data(), signature.recovery_id))
    throw std::invalid_argument("signature r or s is out of range");
  secp256k1_pubkey pub;
  if (!secp256k1_ecdsa_recover(context(), &pub, &sig, hash.data()))
    throw std::invalid_argument("no public key recovers from this signature");
  return serialize_uncompressed(pub);
}

}  // namespace corvelle::crypto
