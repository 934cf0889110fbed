/*
 * Checks the derivation of child keys from a seed: whole paths against fixture vectors, paths
 * against single steps, and the limits on path texts and seed sizes. A seed gives a master key,
 * and each number in a path then gives the next key and chain code. The chain code is compared
 * too, because a wrong one would show up only in the keys derived after it.
 */
#include "crypto/bip32.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "crypto/bip39.h"
#include "eth/hex.h"
#include "support/paths.h"

namespace {

using namespace corvelle::crypto;
using corvelle::eth::from_hex;
using corvelle::eth::to_hex;
using corvelle::eth::to_hex_prefixed;

TEST(Bip32, DerivesVectorKeysAlongTheirPaths) {
  const auto cases = nlohmann::json::parse(corvelle::test::read_text(corvelle::test::fixture("bip39.json")));
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    const auto seed = from_hex(c["seed"].get<std::string>());
    const ExtendedKey key = derive_path(master_key(seed), c["path"].get<std::string>());
    EXPECT_EQ(to_hex_prefixed(key.key.span()), c["private_key"].get<std::string>()) << c["mnemonic"];
  }
}

// Step by step equals the whole path, and hardened and normal children of one parent differ.
TEST(Bip32, PathIsTheChainOfChildSteps) {
  const auto seed = from_hex("000102030405060708090a0b0c0d0e0f");
  const ExtendedKey master = master_key(seed);
  const ExtendedKey by_steps = derive_child(derive_child(master, 0 | kHardened), 1);
  const ExtendedKey by_path = derive_path(master, "m/0'/1");
  EXPECT_EQ(to_hex(by_steps.key.span()), to_hex(by_path.key.span()));
  EXPECT_EQ(to_hex(by_steps.chain_code.span()), to_hex(by_path.chain_code.span()));
  // Index 0 with and without the hardened bit must give different keys; a dropped bit would make
  // them equal.
  EXPECT_NE(to_hex(derive_child(master, 0).key.span()), to_hex(derive_child(master, kHardened).key.span()));
  EXPECT_EQ(to_hex(derive_path(master, "m").key.span()), to_hex(master.key.span()));
}

TEST(Bip32, ParsesPaths) {
  EXPECT_EQ(parse_path("m/44'/60'/0'/0/0"),
            (std::vector<std::uint32_t>{44 | kHardened, 60 | kHardened, 0 | kHardened, 0, 0}));
  // The largest index, 2^31 - 1, with the hardened bit 2^31 set gives 0xffffffff.
  EXPECT_EQ(parse_path("m/2147483647'"), std::vector<std::uint32_t>{0xffffffffu});
  EXPECT_TRUE(parse_path("m").empty());
  // 2147483648 is 2^31, which would run into the hardened bit, and 99999999999 does not fit in 32
  // bits. A sign, a space or a doubled mark is refused rather than skipped.
  for (const char* bad : {"", "M/0", "44'/60'", "m/", "m//0", "m/0/", "m/-1", "m/+1", "m/1''", "m/'", "m/1x",
                          "m/2147483648", "m/99999999999", "m/0 ", "mm/0"}) {
    EXPECT_THROW(parse_path(bad), std::invalid_argument) << bad;
  }
}

// Tests both sides of each bound: 16 and 64 bytes are accepted, 15 and 65 are not.
TEST(Bip32, RefusesSeedsOfTheWrongSize) {
  EXPECT_THROW(master_key(std::vector<std::uint8_t>(15, 1)), std::invalid_argument);
  EXPECT_THROW(master_key(std::vector<std::uint8_t>(65, 1)), std::invalid_argument);
  EXPECT_NO_THROW(master_key(std::vector<std::uint8_t>(16, 1)));
  EXPECT_NO_THROW(master_key(std::vector<std::uint8_t>(64, 1)));
}

}  // namespace
