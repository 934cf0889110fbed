// New and restored wallets landing in the pending registration, and phrase splitting.
#include <gtest/gtest.h>

#include <set>

#include <nlohmann/json.hpp>

#include "crypto/bip39.h"
#include "engine/engine.h"
#include "support/paths.h"
#include "support/plain_text.h"
#include "support/store_files.h"

namespace corvelle::engine {
namespace {

// BIP-39 phrase of sixteen zero bytes. Each "abandon" is word 0 of the list. The last word holds 7
// entropy bits and the 4-bit checksum, here 0011, so it must be word 3, "about".
constexpr const char* kAbandon =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";
// The mixed case is the EIP-55 checksum, and the comparisons below are case-sensitive, so the
// engine must return this very spelling.
constexpr const char* kAbandonAddress = "0x9858EfFD232B4033E47d90003D41EC34EcaEda94";
constexpr const char* kAbandonKey = "0x1ab42cc412b618bdea3a599e3c9bae199ebf030895b039e9db1e30dafb12b727";

class Account : public testing::Test {
 protected:
  // Must stand before engine: members are constructed in this order and destroyed in reverse, so
  // the directory exists when the engine takes its path and outlives it. Each test gets its own
  // pair.
  test::TempDir dir;
  Engine engine{test::offline_settings(), dir.path()};
};

TEST_F(Account, CreatedWalletsAreFreshTwelveWordPhrasesThatRestoreToTheSameKeys) {
  // Equal phrases collapse into one entry, so a size of 2 at the end shows that the two rounds
  // gave different wallets.
  std::set<std::string> phrases;
  for (int i = 0; i < 2; ++i) {
    engine.create_eth();
    auto phrase = test::plain(*engine.get_mnemonic());
    auto created_address = *engine.get_address();
    phrases.insert(phrase);

    auto words = test::plain(Engine::split_mnemonic(phrase));
    ASSERT_EQ(words.size(), 12u);
    for (const auto& w : words) {
      // The binary search relies on the English list being sorted by bytes.
      EXPECT_TRUE(std::binary_search(crypto::kBip39English.begin(), crypto::kBip39English.end(), w)) << w;
    }
    EXPECT_TRUE(Engine::is_checksum(created_address));

    // Restoring the phrase in another engine gives the same wallet.
    test::TempDir other_dir;
    // Its own directory keeps the two engines apart, so the phrase alone can carry the wallet
    // over.
    Engine other{test::offline_settings(), other_dir.path()};
    ASSERT_TRUE(other.get_account_eth(phrase));
    EXPECT_EQ(other.get_address(), created_address);
  }
  EXPECT_EQ(phrases.size(), 2u);
}

TEST_F(Account, RestoreOfAKnownPhraseGivesItsKeyAndAddress) {
  ASSERT_TRUE(engine.get_account_eth(kAbandon));
  EXPECT_EQ(engine.get_mnemonic(), kAbandon);
  EXPECT_EQ(engine.get_address(), kAbandonAddress);
  // The private key is read from the registered user, so the test has to finish the registration:
  // name and password first, then set_new_user.
  engine.set_username("restorer");
  engine.set_password("pw");
  EXPECT_EQ(engine.set_new_user().find("restorer")->private_key, kAbandonKey);
}

// A phrase of any of the nine lists restores its wallet; the composed and the decomposed spelling of a phrase
// are one wallet, and the pending phrase is the text exactly as given.
TEST_F(Account, PhrasesOfEveryWordListRestoreTheirWallet) {
  const auto cases = nlohmann::json::parse(test::read_text(test::fixture("bip39-languages.json")));
  for (const auto& c : cases) {
    for (const std::string& phrase : {c["phrase"].get<std::string>(), c["phrase_nfkd"].get<std::string>()}) {
      SCOPED_TRACE(c["language"].get<std::string>() + ": " + phrase);
      // One engine serves all the cases, so each restore must replace the wallet left by the one
      // before, and registering "restorer" again must show the new key.
      ASSERT_TRUE(engine.get_account_eth(phrase));
      EXPECT_EQ(engine.get_mnemonic(), phrase);
      EXPECT_EQ(engine.get_address(), c["address"].get<std::string>());
      engine.set_username("restorer");
      engine.set_password("pw");
      EXPECT_EQ(engine.set_new_user().find("restorer")->private_key, c["private_key"].get<std::string>());
    }
  }
}

TEST_F(Account, RefusedPhrasesLeaveThePendingWalletWhole) {
  // A wallet is pending before the first refusal, so a phrase that is only half applied would
  // show.
  engine.create_eth();
  const auto phrase = *engine.get_mnemonic();
  const auto address = *engine.get_address();

  // In order: a word outside the list, a capital letter, a doubled space, a wrong checksum (the
  // last word gives 0000 where 0011 is due), a trailing space, eleven words, and nothing at all.
  const std::string refused[] = {
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon zzzz",
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon About",
      "abandon abandon  abandon abandon abandon abandon abandon abandon abandon abandon abandon about",
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon",
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about ",
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about",
      "",
  };
  for (const auto& words : refused) {
    EXPECT_FALSE(engine.get_account_eth(words)) << '"' << words << '"';
    EXPECT_EQ(engine.get_mnemonic(), phrase);
    EXPECT_EQ(engine.get_address(), address);
  }
}

TEST(SplitMnemonic, SplitsAtEveryRunOfWhiteSpace) {
  // Splitting is more lenient than restoring: a doubled or trailing space is dropped here, while
  // get_account_eth refuses it. Unicode spaces such as U+3000, U+00A0 and U+2028 separate words
  // too, and leading or trailing ones yield no empty word.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"one two", {"one", "two"}},
      {"one  two", {"one", "two"}},
      {" one\ttwo\n ", {"one", "two"}},
      {"", {}},
      {"   ", {}},
      {"\u3080\u3051\u308b\u3000\u3068\u3046\u3057", {"\u3080\u3051\u308b", "\u3068\u3046\u3057"}},
      {"jam\u00f3n\u00a0\u2003 \u00e1lbum\u2028", {"jam\u00f3n", "\u00e1lbum"}},
      {"\u3000one\u3000", {"one"}},
      {"caf\xff two", {"caf\xff", "two"}},  // not UTF-8: kept in its word
  };
  for (const auto& [text, words] : cases) EXPECT_EQ(test::plain(Engine::split_mnemonic(text)), words) << '"' << text << '"';
}

}  // namespace
}  // namespace corvelle::engine
