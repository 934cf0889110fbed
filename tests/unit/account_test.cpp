/*
 * Checks the way from a recovery phrase to a private key and address, and from stored key text
 * back to a key that signs for the same address. Fixture vectors pin the derivation, while freshly
 * created accounts are restored from their own phrase and compared. Refused input must raise
 * std::invalid_argument, and neither the error text nor the test's own messages may show the
 * secret.
 */
#include "eth/account.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "crypto/bip39.h"
#include "eth/address.h"
#include "support/paths.h"

namespace {

using namespace corvelle::eth;

TEST(Account, DerivesVectorKeysAndAddresses) {
  const auto cases = nlohmann::json::parse(corvelle::test::read_text(corvelle::test::fixture("bip39.json")));
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    // The fixture's keys hold for one derivation path, so a different kAccountPath is reported
    // here rather than as a wrong key.
    ASSERT_EQ(c["path"], std::string(kAccountPath));
    const AccountKeys keys = account_from_mnemonic(c["mnemonic"].get<std::string>());
    EXPECT_EQ(keys.private_key, c["private_key"].get<std::string>());
    EXPECT_EQ(keys.address, c["address"].get<std::string>());
  }
}

TEST(Account, StoredKeyTextReadsBackToTheSigningKey) {
  const auto v = nlohmann::json::parse(corvelle::test::read_text(corvelle::test::fixture("bip39.json")))[0];
  const std::string text = v["private_key"];
  // The text is accepted with and without its 0x prefix.
  for (const std::string& form : {text, text.substr(2)}) {
    const auto key = private_key_from_text(form);
    EXPECT_EQ(to_checksum(address_from_public_key(corvelle::crypto::public_key(key.span()))), v["address"]);
  }
  // The order of the secp256k1 group: valid private keys run from 1 to one less than this, so zero
  // and the order itself are both refused below.
  const std::string order = "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141";
  for (const std::string& bad : {std::string(""), std::string("0x"), text.substr(0, 65), text + "0", text + "00",
                                 "0x" + std::string(64, '0'), "0x" + order, text.substr(0, 65) + "g"}) {
    // Prints the length, not the text, since most of these are a real-looking key with a small
    // change.
    EXPECT_THROW(private_key_from_text(bad), std::invalid_argument) << "key text of length " << bad.size();
  }
}

TEST(Account, InvalidPhraseIsRefusedWithoutEchoingIt) {
  // The words and their order are right; the capital W alone makes this phrase invalid.
  const std::string phrase = "legal winner thank year wave sausage worth useful legal Winner thank yellow";
  try {
    account_from_mnemonic(phrase);
    FAIL() << "a phrase with a capital letter was accepted";
  } catch (const std::invalid_argument& e) {
    const std::string what = e.what();
    for (const char* word : {"legal", "winner", "Winner", "yellow", "sausage"})
      EXPECT_EQ(what.find(word), std::string::npos) << "the error text repeats the phrase";
  }
}

TEST(Account, NewAccountRestoresToTheSameKeys) {
  const NewAccount a = create_account();
  const NewAccount b = create_account();
  EXPECT_NE(a.mnemonic, b.mnemonic);
  EXPECT_NE(a.keys.address, b.keys.address);
  for (const auto& acc : {a, b}) {
    std::istringstream words(acc.mnemonic);
    int n = 0;
    for (std::string w; words >> w;) ++n;
    EXPECT_EQ(n, 12);
    EXPECT_TRUE(corvelle::crypto::is_valid_mnemonic(acc.mnemonic));
    EXPECT_TRUE(acc.keys.private_key.starts_with("0x"));
    EXPECT_EQ(acc.keys.private_key.size(), 66u);
    // The search starts after the prefix, because the x of 0x is not in the allowed set.
    EXPECT_EQ(acc.keys.private_key.find_first_not_of("0123456789abcdef", 2), std::string::npos)
        << "private key text is not 0x and lower-case hex";
    EXPECT_TRUE(is_checksum(acc.keys.address));
    const AccountKeys restored = account_from_mnemonic(acc.mnemonic);
    EXPECT_EQ(restored.private_key, acc.keys.private_key);
    EXPECT_EQ(restored.address, acc.keys.address);
  }
}

}  // namespace
