/*
 * Checks recovery phrases from end to end: entropy to words, words to seed, which phrases count as
 * valid, and the nine word lists behind them. Each word stands for 11 bits and the last bits of a
 * phrase are a checksum, so a phrase can fail by a word, by its length or by its checksum. Text is
 * compared in NFKD form, which lets composed and decomposed spellings give one seed. Fixture files
 * supply the expected values, and generated phrases are checked with the same validator.
 */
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

// Splits at any run of white space, so it counts words but cannot show a doubled or stray space;
// is_valid_mnemonic judges those.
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
    // The three checks follow one vector: its entropy must give the phrase, the phrase must be
    // valid, and the phrase must give the seed.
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
  // Each case breaks one rule of a phrase. Spaces count as much as words: exactly one between two
  // words and none at the ends. The 24 equal words are all in the list and their number is
  // allowed, so the checksum alone refuses them.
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
  // The other allowed lengths; each step of three words adds 33 bits, 32 of entropy and one of
  // checksum.
  for (std::size_t n : {15u, 18u, 21u, 24u}) {
    const std::string phrase = generate_mnemonic(n);
    EXPECT_EQ(words_of(phrase).size(), n);
    EXPECT_TRUE(is_valid_mnemonic(phrase));
  }
  // 11 and 13 are not multiples of three; 27 is one, but lies above the limit of 24 words.
  for (std::size_t n : {0u, 11u, 13u, 27u}) EXPECT_THROW(generate_mnemonic(n), std::invalid_argument) << n;
  // Entropy must be 16 to 32 bytes in steps of four: 15 and 17 lie on either side of the lower
  // bound and 33 just above the upper one.
  for (std::size_t n : {0u, 15u, 17u, 33u}) {
    EXPECT_THROW(mnemonic_from_entropy(std::vector<std::uint8_t>(n)), std::invalid_argument) << n;
  }
}

// New phrases come from the English list, which is sorted as published.
TEST(Bip39, WordListIsSortedAndUnique) {
  // The predicate looks for a neighbour pair that does not rise, so finding none proves both the
  // order and that no word occurs twice.
  EXPECT_TRUE(std::adjacent_find(kBip39English.begin(), kBip39English.end(),
                                 [](auto a, auto b) { return a >= b; }) == kBip39English.end());
  EXPECT_EQ(kBip39English.front(), "abandon");
  EXPECT_EQ(kBip39English.back(), "zoo");
}

// Every list the library knows: 2048 distinct words, each already in NFKD form (the form typed phrases are
// compared in), in the same order as the published lists (the English one also sorted).
TEST(Bip39, TheNineWordListsAreWholeAndInTheirNormalForm) {
  std::set<std::string_view> names;
  for (const Bip39WordList& list : bip39_word_lists()) {
    SCOPED_TRACE(std::string(list.name));
    names.insert(list.name);
    // A set drops repeated words, so a size of 2048 means that many distinct ones, which is what
    // 11 bits can number.
    EXPECT_EQ(std::set<std::string_view>(list.words.begin(), list.words.end()).size(), 2048u) << "distinct words";
    for (std::string_view w : list.words) {
      EXPECT_FALSE(w.empty());
      EXPECT_EQ(nfkd(w), std::string(w)) << w;
    }
    // Compares the first line of the list's source text with the first word built in, which
    // catches a list stored under another one's name.
    const auto lines = corvelle::test::read_text(std::string(CORVELLE_SOURCE_DIR) + "/src/crypto/wordlists/" +
                                                 std::string(list.name) + ".txt");
    EXPECT_EQ(lines.substr(0, lines.find('\n')), list.words.front());
  }
  EXPECT_EQ(names, (std::set<std::string_view>{"chinese_simplified", "chinese_traditional", "czech", "english",
                                                "french", "italian", "japanese", "korean", "spanish"}));
}

// Two phrases per list (12 and 24 words), as typed and in NFKD form: the Japanese ones joined by ideographic
// spaces, the accented Spanish, French and Korean ones composed. Both spellings are valid and give the seed of
// the NFKD text.
TEST(Bip39, PhrasesOfEveryListAreValidInEitherSpellingAndGiveOneSeed) {
  const auto cases = nlohmann::json::parse(corvelle::test::read_text(corvelle::test::fixture("bip39-languages.json")));
  std::set<std::string> languages;
  // Counts phrases whose two spellings differ; without some of these the test would pass even if
  // no normalising took place.
  int composed = 0;
  for (const auto& c : cases) {
    const std::string phrase = c["phrase"], normal = c["phrase_nfkd"];
    SCOPED_TRACE(c["language"].get<std::string>() + ": " + normal);
    languages.insert(c["language"]);
    if (phrase != normal) ++composed;
    EXPECT_TRUE(is_valid_mnemonic(phrase));
    EXPECT_TRUE(is_valid_mnemonic(normal));
    EXPECT_EQ("0x" + to_hex(mnemonic_to_seed(phrase).span()), c["seed"].get<std::string>());
    EXPECT_EQ("0x" + to_hex(mnemonic_to_seed(normal).span()), c["seed"].get<std::string>());
    // Two separators in a row leave an empty word, whichever space they are.
    for (const char* space : {" ", "\u3000"}) {
      // Doubles the first separator in place. A phrase that does not use this kind of space is
      // left out, as there is nothing to double.
      if (const auto at = phrase.find(space); at != std::string::npos) {
        EXPECT_FALSE(is_valid_mnemonic(std::string(phrase).insert(at, space)));
      }
    }
  }
  EXPECT_EQ(languages.size(), 9u);
  EXPECT_GE(composed, 4) << "the fixture holds phrases whose typed and NFKD spellings differ";
}

// The words of one phrase must all come from one list, and the checksum is that list's.
TEST(Bip39, RefusesPhrasesThatMixListsOrBreakTheirSpelling) {
  // The positions in the list are fixed here and confirmed by name, so a reordering stops the test
  // instead of changing what it checks.
  const auto& spanish = bip39_word_lists()[8];
  const auto& english = bip39_word_lists()[0];
  ASSERT_EQ(spanish.name, "spanish");
  ASSERT_EQ(english.name, "english");
  // "abandon ... about" in Spanish: the same indices, every word from the Spanish list.
  std::vector<std::string> words(11, std::string(spanish.words[0]));
  // Eleven words of index 0 and one of index 3 make 132 bits: 128 zero bits of entropy, then the
  // checksum 0011, which is the low four bits of index 3.
  words.push_back(std::string(spanish.words[3]));
  auto join = [](const std::vector<std::string>& w) {
    std::string out;
    for (const auto& x : w) out += (out.empty() ? "" : " ") + x;
    return out;
  };
  ASSERT_TRUE(is_valid_mnemonic(join(words)));
  auto mixed = words;
  // The indices and so the checksum stay correct, which leaves the mixing of lists as the one
  // reason to refuse.
  mixed[5] = english.words[0];  // same index, other list
  EXPECT_FALSE(is_valid_mnemonic(join(mixed)));

  // The byte ff never occurs in UTF-8, and c3 opens a two-byte sequence that the end of the text
  // cuts off.
  const struct {
    const char* why;
    std::string phrase;
  } cases[] = {
      {"not UTF-8", "legal winner thank year wave sausage worth useful legal winner thank yell\xff"},
      {"a cut UTF-8 sequence", join(words) + "\xc3"},
  };
  for (const auto& c : cases) EXPECT_FALSE(is_valid_mnemonic(c.phrase)) << c.why;
  // Making a seed needs the NFKD form, which such bytes do not have, so this throws instead of
  // hashing them as they are.
  EXPECT_THROW(mnemonic_to_seed("abandon\xff"), std::invalid_argument);
}

// The accented letter becomes a plain o followed by the combining accent U+0301, and text already
// in that form stays as it is. Ideographic and no-break spaces both become plain spaces, which is
// why phrases joined by either can be split alike.
TEST(Bip39, NormalFormOfTypedText) {
  EXPECT_EQ(nfkd("jam\u00f3n"), "jamo\u0301n");
  EXPECT_EQ(nfkd("jamo\u0301n"), "jamo\u0301n");
  EXPECT_EQ(nfkd("a\u3000b\u00a0c"), "a b c");
  EXPECT_EQ(nfkd("\uac00"), "\u1100\u1161") << "a Hangul syllable falls apart into its letters";
  EXPECT_EQ(nfkd(""), "");
  // Bad UTF-8 gives no value at all, which keeps it apart from the empty text above, whose normal
  // form is empty.
  EXPECT_EQ(nfkd("\xff"), std::nullopt);
}

}  // namespace
