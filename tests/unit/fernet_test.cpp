/*
 * Checks Fernet tokens against fixture vectors and with freshly generated keys. The vectors fix
 * time and IV through encrypt_at, which makes the token text predictable, while the other tests
 * use encrypt and look at round trips, tampering and token form. decrypt checks a token's age only
 * when it is given a limit and a current time. A bad key must fail in the constructor with
 * InvalidKey, a bad token in decrypt with InvalidToken.
 */
#include "crypto/fernet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "support/paths.h"

namespace corvelle::crypto {
namespace {

using nlohmann::json;
using test::fixture;
using test::read_text;

json vectors(const std::string& name) { return json::parse(read_text(fixture("fernet/" + name))); }

// "1985-10-26T01:20:00-07:00" -> Unix seconds.
std::uint64_t unix_time(const std::string& iso) {
  int y, mo, d, h, mi, s, oh, om;
  char sign;
  // The sign of the zone is read as a character of its own, because "%d" on "-07:30" would give
  // minus 7 hours but plus 30 minutes. A text ending in "Z" gives fewer than nine fields and is
  // refused.
  if (std::sscanf(iso.c_str(), "%d-%d-%dT%d:%d:%d%c%d:%d", &y, &mo, &d, &h, &mi, &s, &sign, &oh, &om) != 9)
    throw std::runtime_error("bad time text " + iso);
  using namespace std::chrono;
  // Counts calendar days since 1970-01-01 without using the machine's time zone.
  auto days = sys_days{year{y} / month{unsigned(mo)} / day{unsigned(d)}}.time_since_epoch().count();
  // Local time is ahead of UTC by this much, so it is subtracted below. For -07:00 it is -25200,
  // which turns 01:20 into 08:20 UTC and the example above into 499162800.
  long offset = (oh * 3600L + om * 60L) * (sign == '-' ? -1 : 1);
  return static_cast<std::uint64_t>(days * 86400L + h * 3600L + mi * 60L + s - offset);
}

TEST(Fernet, PublishedVectors) {
  for (const auto& v : vectors("generate.json")) {
    Fernet f(v["secret"].get<std::string>());
    Fernet::Iv iv;
    // The fixture lists the IV as numbers, one per byte.
    for (std::size_t i = 0; i < iv.size(); ++i) iv[i] = v["iv"][i].get<std::uint8_t>();
    EXPECT_EQ(f.encrypt_at(v["src"].get<std::string>(), unix_time(v["now"]), iv), v["token"].get<std::string>());
  }
  for (const auto& v : vectors("verify.json")) {
    Fernet f(v["secret"].get<std::string>());
    auto token = v["token"].get<std::string>();
    auto now = unix_time(v["now"]);
    EXPECT_EQ(f.decrypt(token, v["ttl_sec"].get<std::uint64_t>(), now), v["src"].get<std::string>());
    // The same token must also open without an age check, however long ago it was issued.
    EXPECT_EQ(f.decrypt(token), v["src"].get<std::string>());
  }
  for (const auto& v : vectors("invalid.json")) {
    // Built outside EXPECT_THROW, so the key has to be accepted and the refusal must come from
    // decrypt.
    Fernet f(v["secret"].get<std::string>());
    EXPECT_THROW(f.decrypt(v["token"].get<std::string>()), InvalidToken) << v["desc"];
  }
}

TEST(Fernet, AgeLimitOnlyWhenAsked) {
  // Copies the element, since the parsed document is a temporary that ends with this statement.
  auto v = vectors("verify.json")[0];
  Fernet f(v["secret"].get<std::string>());
  auto token = v["token"].get<std::string>();
  auto stamp = unix_time("1985-10-26T01:20:00-07:00");
  // Both limits are inclusive: an age of exactly 60 seconds passes, and so does a token stamped 60
  // seconds ahead of the clock.
  EXPECT_EQ(f.decrypt(token, 60, stamp + 60), "hello");
  EXPECT_THROW(f.decrypt(token, 60, stamp + 61), InvalidToken);  // expired
  EXPECT_EQ(f.decrypt(token, 60, stamp - 60), "hello");
  EXPECT_THROW(f.decrypt(token, 60, stamp - 61), InvalidToken);  // from the future
  EXPECT_EQ(f.decrypt(token), "hello");                          // the store's tokens never expire
}

// Changing any single bit of a token, cutting it short or lengthening it must be refused.
TEST(Fernet, EveryTamperingIsRefused) {
  Fernet f(Fernet::generate_key());
  auto token = f.encrypt("{\"registered_user\": {}}");
  // The changes are made to the decoded bytes, so the altered token is still well-formed base64
  // and the refusal must come from its contents.
  auto raw = *decode_base64_lenient(token);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // The lowest and the highest bit of each byte stand for all eight. The 23-byte text makes a
    // token of 1 + 8 + 16 + 32 + 32 = 89 bytes, hence 178 altered tokens.
    for (int bit : {0, 7}) {
      auto bad = raw;
      bad[i] = static_cast<char>(bad[i] ^ (1 << bit));
      EXPECT_THROW(f.decrypt(encode_base64url(bad)), InvalidToken) << "byte " << i << " bit " << bit;
    }
  }
  for (std::size_t n = 0; n < raw.size(); ++n)
    EXPECT_THROW(f.decrypt(encode_base64url(raw.substr(0, n))), InvalidToken) << "cut to " << n;
  // Sixteen more bytes keep the ciphertext a whole number of AES blocks, so the length alone does
  // not give the change away.
  EXPECT_THROW(f.decrypt(encode_base64url(raw + std::string(16, 'x'))), InvalidToken);
  EXPECT_THROW(f.decrypt(token.substr(0, token.size() - 1)), InvalidToken);  // padding cut off
  EXPECT_THROW(Fernet(Fernet::generate_key()).decrypt(token), InvalidToken);  // another key
}

TEST(Fernet, RoundTripAcrossBlockBoundaries) {
  Fernet f(Fernet::generate_key());
  // Padding always adds 1 to 16 bytes: 15 bytes fill one block, while 16 already need a second.
  for (std::size_t n : {0, 1, 15, 16, 17, 32, 1000}) {
    std::string text(n, 'a');
    // 37 is odd, so the low byte takes all 256 values within the long text. The first byte is
    // zero, which would cut the text short if it were handled as a C string.
    for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>(i * 37);
    auto token = f.encrypt(text);
    EXPECT_EQ(token.size() % 4, 0u);
    EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_="),
              std::string::npos);
    EXPECT_EQ(f.decrypt(token), text) << n;
  }
  // Each call draws a new IV, so equal texts differ even when encrypted within the same second.
  EXPECT_NE(f.encrypt("same"), f.encrypt("same"));
}

TEST(Fernet, Keys) {
  auto a = Fernet::generate_key();
  // 32 bytes are ten groups of three and two bytes over: eleven groups of four characters, the
  // last ending in one "=".
  EXPECT_EQ(a.size(), 44u);
  EXPECT_EQ(a.back(), '=');
  EXPECT_EQ(decode_base64_lenient(a)->size(), 32u);
  EXPECT_NE(a, Fernet::generate_key());

  const std::string good = "cw_0x689RpI-jtRR7oE8h_eQsKImvJapLeSbXpwF4e4=";
  // The text length proves little: 31 and 33 bytes also encode to 44 characters. The 40-character
  // cut is valid base64 for only 30 bytes, and 32 plain letters are not taken as a raw key.
  for (const std::string& bad : {std::string(), good.substr(0, 43), good.substr(0, 40),
                                encode_base64url(std::string(31, 'k')), encode_base64url(std::string(33, 'k')),
                                std::string(44, '%'), std::string(32, 'k')}) {
    EXPECT_THROW(Fernet{bad}, InvalidKey) << bad.size();
  }
}

}  // namespace
}  // namespace corvelle::crypto
