#include "crypto/bip39.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "eth/hex.h"
#include "support/paths.h"

namespace {

using namespace corvelle::crypto;
using corvelle::eth::from_hex;
using corvelle::eth::to_hex;

nlohmann::json vectors() {
  return nlohmann::json::parse(corvelle::test::read_text(corvelle::test::fixture("bip39.json")));
}

std::vector<std::string> words_of(const std::string& phrase) {
  std::istringstream in(phrase);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

TEST(Bip39, EntropyToPhraseToSeedMatchesVectors) {
  const auto cases = vectors();
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    const std::string phrase = c["mnemonic"];
    EXPECT_EQ(mnemonic_from_entropy(from_hex(c["entropy"].get<std::string>())), phrase);
    EXPECT_TRUE(is_valid_mnemonic(phrase)) << phrase;
    EXPECT_EQ(to_hex(mnemonic_to_seed(phrase).span()), c["seed"].get<std::string>()) << phrase;
  }
}

// The passphrase is appended to the salt (published BIP-39 vector with passphrase "TREZOR").
TEST(Bip39, PassphraseGoesIntoTheSalt) {
  EXPECT_EQ(to_hex(mnemonic_to_seed("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
                                    "abandon about",
                                    "TREZOR")
                       .span()),
            "c55257c360c07c72029aebc1b53c05ed0362ada38ead3e3e9efa3708e53495531f09a6987599d18264c1e1c92f2cf141630c7a3c4"
            "ab7c81b2f001698e7463b04");
}

TEST(Bip39, RefusesPhrasesNotExactlyAsListed) {
  const std::string good = "legal winner thank year wave sausage worth useful legal winner thank yellow";
  ASSERT_TRUE(is_valid_mnemonic(good));
  const struct {
    const char* why;
    std::string phrase;
  } cases[] = {
      {"unknown word", "legal winner thank year wave sausage worth useful legal winner thank yelow"},
      {"capital letter", "Legal winner thank year wave sausage worth useful legal winner thank yellow"},
      {"all capitals", "LEGAL WINNER THANK YEAR WAVE SAUSAGE WORTH USEFUL LEGAL WINNER THANK YELLOW"},
      {"double space", "legal winner  thank year wave sausage worth useful legal winner thank yellow"},
      {"leading space", " " + good},
      {"trailing space", good + " "},
      {"tab between words", "legal\twinner thank year wave sausage worth useful legal winner thank yellow"},
      {"wrong checksum", "legal winner thank year wave sausage worth useful legal winner thank year"},
      {"13 words", good + " yellow"},
      {"11 words", "legal winner thank year wave sausage worth useful legal winner thank"},
      {"empty", ""},
      {"24 words with a wrong checksum",
       "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
       "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon"},
  };
  for (const auto& c : cases) EXPECT_FALSE(is_valid_mnemonic(c.phrase)) << c.why;
}

TEST(Bip39, GeneratedPhrasesAreFreshAndValid) {
  const std::string a = generate_mnemonic();
  const std::string b = generate_mnemonic();
  EXPECT_NE(a, b);
  for (const auto& phrase : {a, b}) {
    EXPECT_EQ(words_of(phrase).size(), 12u);
    EXPECT_TRUE(is_valid_mnemonic(phrase)) << "a generated phrase failed its own check";
  }
  for (std::size_t n : {15u, 18u, 21u, 24u}) {
    const std::string phrase = generate_mnemonic(n);
    EXPECT_EQ(words_of(phrase).size(), n);
    EXPECT_TRUE(is_valid_mnemonic(phrase));
  }
  for (std::size_t n : {0u, 11u, 13u, 27u}) EXPECT_THROW(generate_mnemonic(n), std::invalid_argument) << n;
  for (std::size_t n : {0u, 15u, 17u, 33u}) {
    EXPECT_THROW(mnemonic_from_entropy(std::vector<std::uint8_t>(n)), std::invalid_argument) << n;
  }
}

// The word lookup is a binary search: it only works on a strictly sorted list.
TEST(Bip39, WordListIsSortedAndUnique) {
  EXPECT_TRUE(std::adjacent_find(kBip39English.begin(), kBip39English.end(),
                                 [](auto a, auto b) { return a >= b; }) == kBip39English.end());
  EXPECT_EQ(kBip39English.front(), "abandon");
  EXPECT_EQ(kBip39English.back(), "zoo");
}

}  // namespace
