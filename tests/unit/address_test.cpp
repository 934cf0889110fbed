/*
 * Checks the EIP-55 checksum form of addresses, which typed forms are accepted, and the address
 * derived from a public key. EIP-55 stores its checksum in the case of the hex letters, so texts
 * with letters of one case carry none and are accepted, while mixed case has to match exactly.
 * check_address, to_checksum and parse_address must agree on what they refuse.
 */
#include "eth/address.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "eth/hex.h"
#include "support/paths.h"

namespace {

using namespace corvelle::eth;

nlohmann::json load(const char* name) {
  return nlohmann::json::parse(corvelle::test::read_text(corvelle::test::fixture(name)));
}

// Leaves the first two characters alone, since an upper-case 0X prefix is refused; the text must
// therefore start with 0x.
std::string upper_digits(std::string text) {
  std::transform(text.begin() + 2, text.end(), text.begin() + 2, [](unsigned char c) { return std::toupper(c); });
  return text;
}

TEST(Address, ChecksumMatchesVectors) {
  const auto cases = load("eip55.json");
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    const std::string lower = c["lower"];
    const std::string sum = c["checksummed"];
    EXPECT_EQ(to_checksum(lower), sum);
    EXPECT_EQ(to_checksum(upper_digits(lower)), sum);
    EXPECT_EQ(to_checksum(lower.substr(2)), sum);
    EXPECT_EQ(to_checksum(parse_address(lower)), sum);
    EXPECT_TRUE(is_checksum(sum)) << sum;
    EXPECT_TRUE(check_address(sum)) << sum;
    // is_checksum insists on the prefix, unlike check_address, which takes the same digits without
    // it.
    EXPECT_FALSE(is_checksum(sum.substr(2))) << "no prefix: " << sum;
    // A lower-case text is in checksum form only when the checksum leaves every letter small.
    EXPECT_EQ(is_checksum(lower), lower == sum) << lower;
  }
}

TEST(Address, CheckAddressAcceptsOnlyTheTypedFormsThatAreSafe) {
  const std::string sum = "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed";
  std::string flipped = sum;
  flipped[4] = 'a';  // the first 'A': one letter's case changed from its checksum form
  // The case with a doubled 0x has 42 characters like a valid address, so a check of the length
  // alone would let it through; the second x is not a hex digit.
  const struct {
    std::string text;
    bool ok;
  } cases[] = {
      {sum, true},
      {"0x5aaeb6053f3e94c9b9a09f33669435e7ef1beaed", true},
      {"5aaeb6053f3e94c9b9a09f33669435e7ef1beaed", true},
      {"0x5AAEB6053F3E94C9B9A09F33669435E7EF1BEAED", true},
      {sum.substr(2), true},
      {flipped, false},
      {flipped.substr(2), false},
      {"0x5aaeb6053f3e94c9b9a09f33669435e7ef1bead", false},    // 39 digits
      {"0x5aaeb6053f3e94c9b9a09f33669435e7ef1beaed0", false},  // 41 digits
      {"0x5aaeb6053f3e94c9b9a09f33669435e7ef1beaeg", false},   // not hex
      {"0X5aaeb6053f3e94c9b9a09f33669435e7ef1beaed", false},
      {" 0x5aaeb6053f3e94c9b9a09f33669435e7ef1beaed", false},
      {"0x0x5aaeb6053f3e94c9b9a09f33669435e7ef1bea", false},
      {"0x", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_address(c.text), c.ok) << "'" << c.text << "'";
    // Whatever check_address refuses must also make both converters throw, so a caller that skips
    // the check still gets no address.
    if (!c.ok) {
      EXPECT_THROW(to_checksum(c.text), std::invalid_argument) << c.text;
      EXPECT_THROW(parse_address(c.text), std::invalid_argument) << c.text;
    }
  }
}

TEST(Address, FromPublicKeyMatchesSignerVectors) {
  for (const auto& c : load("legacy_tx.json")) {
    const Bytes key = from_hex(c["private_key"].get<std::string>());
    // The span has a fixed size of 32 and does not look at the vector's length, so the fixture's
    // keys must be full 32-byte keys.
    const auto pub = corvelle::crypto::public_key(std::span<const std::uint8_t, 32>(key.data(), 32));
    EXPECT_EQ(to_checksum(address_from_public_key(pub)), c["from"].get<std::string>());
  }
}

}  // namespace
