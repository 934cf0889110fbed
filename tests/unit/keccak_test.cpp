/*
 * Checks keccak256 against digests from a JSON fixture, whose cases give their input as UTF-8 text
 * or as hex, comparing them as prefixed hex strings.
 */
#include "crypto/keccak.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "eth/hex.h"
#include "support/paths.h"

namespace {

using corvelle::crypto::keccak256;
using corvelle::eth::from_hex;
using corvelle::eth::to_hex_prefixed;

// The empty input tells original Keccak padding apart from SHA3-256 (a7ffc6f8...).
TEST(Keccak, MatchesVectorsForTextAndBytes) {
  const auto cases = nlohmann::json::parse(corvelle::test::read_text(corvelle::test::fixture("keccak256.json")));
  // With no cases the loop would pass without checking a digest.
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    const std::string expected = c["keccak256"];
    if (c.contains("utf8")) {
      const std::string text = c["utf8"];
      EXPECT_EQ(to_hex_prefixed(keccak256(text)), expected) << "text: " << text;
      // Hashing text must equal hashing its bytes.
      EXPECT_EQ(keccak256(text), keccak256(corvelle::eth::Bytes(text.begin(), text.end())));
    } else {
      const std::string hex = c["hex"];
      EXPECT_EQ(to_hex_prefixed(keccak256(from_hex(hex))), expected) << "bytes: " << hex;
    }
  }
}

}  // namespace
