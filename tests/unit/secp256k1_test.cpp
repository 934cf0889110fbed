/*
 * Checks the secp256k1 functions at the edges of their ranges and against known values: which
 * private keys are valid, the public key of key 1, adding a tweak to a key, and signing and
 * recovery. Small helpers build 32-byte big-endian numbers, so most edge cases are written as the
 * group order plus or minus a few.
 */
#include "crypto/secp256k1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "eth/hex.h"

namespace {

using namespace corvelle::crypto;
using corvelle::eth::Bytes;
using corvelle::eth::from_hex;
using corvelle::eth::to_hex;

constexpr const char* kOrder = "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141";
// The order halved and rounded down, the highest s a signature may have here.
constexpr const char* kHalfOrder = "7fffffffffffffffffffffffffffffff5d576e7357a4501ddfe92f46681b20a0";

// Needs 64 hex digits: fewer would leave zero bytes at the end, and more would be copied past the
// end of the array.
std::array<std::uint8_t, 32> key32(const std::string& hex) {
  const Bytes b = from_hex(hex);
  std::array<std::uint8_t, 32> out{};
  std::copy(b.begin(), b.end(), out.begin());
  return out;
}

std::array<std::uint8_t, 32> plus(std::array<std::uint8_t, 32> v, int delta) {
  // Small adjustments of the low byte only; the test values never carry.
  v[31] = static_cast<std::uint8_t>(v[31] + delta);
  return v;
}

// The last byte is the lowest, so small(5) is the number 5; n must fit in one byte.
std::array<std::uint8_t, 32> small(int n) { return plus({}, n); }

// Valid keys run from 1 to the order less 1 and are exactly 32 bytes long.
TEST(Secp256k1, PrivateKeyRange) {
  const auto order = key32(kOrder);
  EXPECT_FALSE(is_valid_private_key(small(0)));
  EXPECT_FALSE(is_valid_private_key(order));
  EXPECT_FALSE(is_valid_private_key(plus(order, 1)));
  EXPECT_TRUE(is_valid_private_key(plus(order, -1)));
  EXPECT_TRUE(is_valid_private_key(small(1)));
  EXPECT_FALSE(is_valid_private_key(Bytes(31, 1)));
  EXPECT_FALSE(is_valid_private_key(Bytes(33, 1)));

  EXPECT_THROW(public_key(order), std::invalid_argument);
  EXPECT_THROW(sign_hash(Hash256{}, order), std::invalid_argument);
}

TEST(Secp256k1, KeyOneGivesTheGenerator) {
  const auto one = small(1);
  const std::string gx = "79be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798";
  const std::string gy = "483ada7726a3c4655da4fbfc0e1108a8fd17b448a68554199c47d08ffb10d4b8";
  // The uncompressed form is x followed by y, 64 bytes with no prefix byte.
  EXPECT_EQ(to_hex(public_key(one)), gx + gy);
  EXPECT_EQ(to_hex(compressed_public_key(one)), "02" + gx);  // gy is even
}

TEST(Secp256k1, AddToPrivateKeyRefusesInvalidResults) {
  const auto order = key32(kOrder);
  auto key = small(5);
  ASSERT_TRUE(add_to_private_key(key, small(7)));
  EXPECT_EQ(key, small(12));
  // A tweak that is the negation of the key sums to zero; a tweak of n or more is out of range.
  key = small(5);
  EXPECT_FALSE(add_to_private_key(key, plus(order, -5)));
  key = small(5);
  EXPECT_FALSE(add_to_private_key(key, order));
}

TEST(Secp256k1, SignaturesAreDeterministicLowSAndRecoverTheSigner) {
  const auto key = key32("4646464646464646464646464646464646464646464646464646464646464646");
  const auto other = key32("1ab42cc412b618bdea3a599e3c9bae199ebf030895b039e9db1e30dafb12b727");
  for (int i = 0; i < 16; ++i) {
    const Hash256 hash = keccak256("message " + std::to_string(i));
    const RecoverableSignature sig = sign_hash(hash, key);
    const RecoverableSignature again = sign_hash(hash, key);
    EXPECT_EQ(sig.r, again.r);
    EXPECT_EQ(sig.s, again.s);
    // Another key must give another r for the same hash.
    EXPECT_NE(sig.r, sign_hash(hash, other).r);
    EXPECT_LE(to_hex(sig.s), kHalfOrder);  // equal-length hex compares like the numbers
    ASSERT_GE(sig.recovery_id, 0);
    ASSERT_LE(sig.recovery_id, 1);
    EXPECT_EQ(recover_public_key(hash, sig), public_key(key));

    // The lowest bit of the id tells apart two candidate points, so flipping it must recover a
    // different key.
    RecoverableSignature flipped = sig;
    flipped.recovery_id ^= 1;
    EXPECT_NE(recover_public_key(hash, flipped), public_key(key));
  }
}

TEST(Secp256k1, RecoverRefusesMalformedSignatures) {
  const Hash256 hash = keccak256("x");
  const RecoverableSignature good = sign_hash(hash, key32("4646464646464646464646464646464646464646464646464646464646464646"));

  // Each bad signature starts as a copy of the good one with one field changed, so that field
  // alone causes the refusal.
  RecoverableSignature bad_id = good;
  bad_id.recovery_id = 4;
  EXPECT_THROW(recover_public_key(hash, bad_id), std::invalid_argument);
  bad_id.recovery_id = -1;
  EXPECT_THROW(recover_public_key(hash, bad_id), std::invalid_argument);

  RecoverableSignature r_too_big = good;
  r_too_big.r = key32(kOrder);
  EXPECT_THROW(recover_public_key(hash, r_too_big), std::invalid_argument);

  RecoverableSignature zero_r = good;
  zero_r.r = {};
  EXPECT_THROW(recover_public_key(hash, zero_r), std::invalid_argument);
}

}  // namespace
