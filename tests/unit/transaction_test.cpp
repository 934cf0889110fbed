/*
 * Checks legacy transaction signing from both sides: known vectors pin the exact bytes and hashes,
 * and decoding the signed bytes must give back the fields and the sender. The sender is not stored
 * in the transaction but recovered from the signature, so comparing it with the key's address
 * tests hash, signature and recovery together. The refusal tests start from one valid transaction,
 * take its RLP list apart, alter one thing and encode it again.
 */
#include "eth/transaction.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "eth/rlp.h"
#include "support/paths.h"

namespace {

using namespace corvelle::eth;

// Reads 32 bytes without looking at the size, so the key must hold at least that many. The span
// owns nothing: a temporary key passed in lasts only until the end of the full expression, which
// is enough for a signing call.
std::span<const std::uint8_t, 32> key_span(const Bytes& key) { return std::span<const std::uint8_t, 32>(key.data(), 32); }

// kFrom is the address of this key; replacing one means replacing both.
const Bytes kKey = from_hex("0x1ab42cc412b618bdea3a599e3c9bae199ebf030895b039e9db1e30dafb12b727");
const std::string kFrom = "0x9858EfFD232B4033E47d90003D41EC34EcaEda94";

TEST(Transaction, SignsVectorsByteForByte) {
  const auto cases = nlohmann::json::parse(corvelle::test::read_text(corvelle::test::fixture("legacy_tx.json")));
  // With no vectors the loop below would pass without testing anything.
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    LegacyTransaction tx;
    tx.nonce = c["nonce"].get<std::uint64_t>();
    tx.gas_price = uint256(c["gas_price"].get<std::string>());
    tx.gas = uint256(c["gas"].get<std::string>());
    tx.to = parse_address(c["to"].get<std::string>());
    tx.value = uint256(c["value"].get<std::string>());
    tx.data = from_hex(c["data"].get<std::string>());
    tx.chain_id = c["chain_id"].get<std::uint64_t>();
    const std::string raw = c["raw"];

    EXPECT_EQ(to_hex_prefixed(signing_hash(tx)), c["signing_hash"].get<std::string>()) << raw;
    const SignedTransaction signed_tx = sign_transaction(tx, key_span(from_hex(c["private_key"].get<std::string>())));
    EXPECT_EQ(to_hex_prefixed(signed_tx.raw), raw);
    EXPECT_EQ(to_hex_prefixed(signed_tx.hash), c["hash"].get<std::string>());

    const DecodedTransaction back = decode_signed_transaction(signed_tx.raw);
    EXPECT_EQ(to_checksum(back.sender), c["from"].get<std::string>());
    // v is chain id * 2 + 35 plus the parity bit, so chain 1 gives 37 or 38. This and the chain id
    // check below tie every vector in the fixture to chain 1.
    EXPECT_TRUE(back.v == 37 || back.v == 38) << back.v;
    EXPECT_EQ(back.transaction.nonce, tx.nonce);
    EXPECT_EQ(back.transaction.gas_price, tx.gas_price);
    EXPECT_EQ(back.transaction.gas, tx.gas);
    EXPECT_EQ(back.transaction.to, tx.to);
    EXPECT_EQ(back.transaction.value, tx.value);
    EXPECT_EQ(back.transaction.data, tx.data);
    EXPECT_EQ(back.transaction.chain_id, 1u);
  }
}

TEST(Transaction, ContractCreationAndOtherChainsRoundTrip) {
  LegacyTransaction tx;
  tx.nonce = 3;
  tx.gas_price = 1000000000;
  tx.gas = 100000;
  tx.data = from_hex("6080604052");
  tx.chain_id = 1337;
  const SignedTransaction signed_tx = sign_transaction(tx, key_span(kKey));
  // The recipient is an empty string in the list: fields are nonce, gas price, gas, then 0x80.
  const rlp::Item fields = rlp::decode(signed_tx.raw);
  ASSERT_EQ(fields.items.size(), 9u);
  EXPECT_TRUE(fields.items[3].bytes.empty());

  const DecodedTransaction back = decode_signed_transaction(signed_tx.raw);
  EXPECT_FALSE(back.transaction.to.has_value());
  EXPECT_EQ(back.transaction.chain_id, 1337u);
  // 1337 * 2 + 35 = 2709, or 2710 with the other parity; v no longer fits in one byte here.
  EXPECT_TRUE(back.v == 1337 * 2 + 35 || back.v == 1337 * 2 + 36) << back.v;
  EXPECT_EQ(to_checksum(back.sender), kFrom);
}

TEST(Transaction, DecoderRefusesWhatIsNotASignedLegacyTransaction) {
  LegacyTransaction tx;
  tx.to = parse_address(kFrom);
  const SignedTransaction good = sign_transaction(tx, key_span(kKey));
  const rlp::Item fields = rlp::decode(good.raw);

  auto reencode = [](std::vector<rlp::Item> items) {
    std::vector<Bytes> parts;
    for (const auto& i : items) parts.push_back(i.is_list ? rlp::encode_list({}) : rlp::encode_bytes(i.bytes));
    return rlp::encode_list(parts);
  };
  // Works on a fresh copy each time, so changes do not add up from one check to the next.
  auto with = [&](std::size_t index, Bytes value) {
    auto items = fields.items;
    items[index].bytes = std::move(value);
    return reencode(items);
  };
  auto eight = fields.items;
  eight.pop_back();

  EXPECT_THROW(decode_signed_transaction(reencode(eight)), std::invalid_argument) << "eight fields";
  EXPECT_THROW(decode_signed_transaction(with(3, Bytes(19, 1))), std::invalid_argument) << "19-byte recipient";
  EXPECT_THROW(decode_signed_transaction(with(6, {27})), std::invalid_argument) << "v without chain id";
  EXPECT_THROW(decode_signed_transaction(with(7, {})), std::invalid_argument) << "r = 0";
  EXPECT_THROW(decode_signed_transaction(rlp::encode_bytes(good.raw)), std::invalid_argument) << "not a list";

  // A changed field still decodes, but to another signer.
  const DecodedTransaction tampered = decode_signed_transaction(with(0, {5}));
  // The nonce is part of the signed hash, so the old signature recovers a different address.
  EXPECT_NE(to_checksum(tampered.sender), kFrom);
}

TEST(Transaction, RefusesAnInvalidPrivateKey) {
  // Zero is outside the valid range of secp256k1 private keys, which starts at 1.
  const Bytes zero(32, 0);
  EXPECT_THROW(sign_transaction(LegacyTransaction{}, key_span(zero)), std::invalid_argument);
}

}  // namespace
