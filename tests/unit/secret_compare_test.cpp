// Secrets are compared in constant time; the answer itself must still be exactly that of ==, for every way
// a secret text is compared (with another secret, a view, a standard string, a C string).
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "crypto/secret.h"
#include "crypto/secret_text.h"

namespace corvelle::crypto {
namespace {

TEST(SecretCompare, AnswersExactlyWhetherTheTextsAreEqual) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string a, b;
    bool equal;
  };
  const Case cases[] = {
      {"equal", "Secret123", "Secret123", true},
      {"both empty", "", "", true},
      {"first byte differs", "Secret123", "secret123", false},
      {"last byte differs", "Secret123", "Secret124", false},
      {"one bit differs in the middle", "Secret123", "Secset123", false},
      {"a prefix (shorter)", "Secret12", "Secret123", false},
      {"a longer text", "Secret1234", "Secret123", false},
      {"empty against text", "", "S", false},
      {"bytes past a NUL count", "abc\0x"s, "abc\0y"s, false},
      {"beyond 8-byte words", "correct horse battery staple", "correct horse battery staplf", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(secrets_equal(c.a, c.b), c.equal);
    EXPECT_EQ(secrets_equal(c.b, c.a), c.equal);
    const SecretText a(c.a), b(c.b);
    EXPECT_EQ(a == b, c.equal);
    EXPECT_EQ(a != b, !c.equal);
    EXPECT_EQ(a == std::string_view(c.b), c.equal);
    EXPECT_EQ(a == c.b, c.equal);
    if (c.b.find('\0') == std::string::npos) EXPECT_EQ(a == c.b.c_str(), c.equal);
  }
}

}  // namespace
}  // namespace corvelle::crypto
