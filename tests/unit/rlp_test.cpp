/*
 * Checks RLP encoding and decoding against a JSON fixture of vectors, then integers at the edges
 * of the format, then input the decoder must refuse. The helpers turn a vector's input into an
 * rlp::Item tree and encode that tree recursively, so one tree serves both directions: it must
 * encode to the vector's output, and that output must decode back to it.
 */
#include "eth/rlp.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "eth/big_endian.h"
#include "support/paths.h"

namespace {

using namespace corvelle::eth;
using boost::multiprecision::cpp_int;

// The item that a vector's "in" stands for: a text, a number, "#<decimal>" for a big number, or a list.
rlp::Item item_of(const nlohmann::json& in) {
  rlp::Item item;
  if (in.is_array()) {
    item.is_list = true;
    for (const auto& e : in) item.items.push_back(item_of(e));
  } else if (in.is_number()) {
    item.bytes = to_big_endian(in.get<std::uint64_t>());
  } else if (const std::string s = in; s.starts_with("#")) {
    // One vector (2^256) is wider than uint256, so go through an unbounded integer.
    const cpp_int n(s.substr(1));
    // Appends whole bytes, most significant first: 2^256 becomes 01 followed by 32 zero bytes, 33
    // in all.
    boost::multiprecision::export_bits(n, std::back_inserter(item.bytes), 8);
  } else {
    item.bytes.assign(s.begin(), s.end());
  }
  return item;
}

// Elements are encoded before their list, because encode_list takes finished encodings and only
// puts the list around them.
Bytes encode(const rlp::Item& item) {
  if (!item.is_list) return rlp::encode_bytes(item.bytes);
  std::vector<Bytes> parts;
  for (const auto& e : item.items) parts.push_back(encode(e));
  return rlp::encode_list(parts);
}

TEST(Rlp, EncodesAndDecodesVectors) {
  const auto cases = nlohmann::json::parse(corvelle::test::read_text(corvelle::test::fixture("rlptest.json")));
  // An empty fixture would let the loop pass without checking anything.
  ASSERT_FALSE(cases.empty());
  for (const auto& [name, c] : cases.items()) {
    const rlp::Item expected = item_of(c["in"]);
    const std::string out = c["out"];
    EXPECT_EQ(to_hex_prefixed(encode(expected)), out) << name;
    EXPECT_EQ(rlp::decode(from_hex(out)), expected) << name;
  }
}

// Zero is the empty string, 80. Up to 7f a byte stands for itself; from 80 on a length prefix is
// needed, hence 8180. The largest value takes 32 bytes, so its prefix is 80 + 20 = a0 in hex.
TEST(Rlp, EncodesIntegersMinimally) {
  const struct {
    uint256 value;
    std::string hex;
  } cases[] = {
      {0, "80"},
      {1, "01"},
      {0x7f, "7f"},
      {0x80, "8180"},
      {0x0400, "820400"},
      {~uint256(0), "a0" + std::string(64, 'f')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_hex(rlp::encode_uint(c.value)), c.hex);
    EXPECT_EQ(rlp::decode_uint(rlp::decode(from_hex(c.hex))), c.value) << c.hex;
  }
}

TEST(Rlp, DecoderRefusesMalformedAndNonCanonicalInput) {
  // n lists, each holding the next: e.g. c2 c1 c0 for three.
  auto nested = [](int n) {
    std::string hex;
    // The prefix c0 + i announces i bytes of content, the prefixes of the lists inside. It holds
    // for i up to 55, so n may be at most 56.
    for (int i = n - 1; i >= 0; --i) hex += to_hex(std::vector<std::uint8_t>{static_cast<std::uint8_t>(0xc0 + i)});
    return hex;
  };
  // Depth 20 must pass and depth 40 must fail; the exact limit between them is left open.
  EXPECT_NO_THROW(rlp::decode(from_hex(nested(20))));
  const std::string deep = nested(40);
  const struct {
    const char* why;
    std::string hex;
  } cases[] = {
      {"empty input", ""},
      {"truncated string", "83646f"},
      {"trailing bytes", "8080"},
      {"single small byte with a prefix", "8100"},
      {"long form for a short string", "b801" + std::string(2, '6')},
      {"length with a leading zero", "b90038" + std::string(112, '6')},
      {"length bytes missing", "b9"},
      {"list element runs past the list", "c283646f67"},
      {"truncated list", "c3"},
      {"long form for a short list", "f80180"},
      {"nested too deeply", deep},
  };
  for (const auto& c : cases) EXPECT_THROW(rlp::decode(from_hex(c.hex)), std::invalid_argument) << c.why;

  // These three decode as well-formed items, so the refusal must come from decode_uint.
  EXPECT_THROW(rlp::decode_uint(rlp::decode(from_hex("820001"))), std::invalid_argument) << "leading zero";
  EXPECT_THROW(rlp::decode_uint(rlp::decode(from_hex("c0"))), std::invalid_argument) << "list";
  EXPECT_THROW(rlp::decode_uint(rlp::decode(from_hex("a1" + std::string(66, '1')))), std::invalid_argument)
      << "33 bytes";
}

}  // namespace
