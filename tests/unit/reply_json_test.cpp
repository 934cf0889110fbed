// The depth of a reply from outside, found by a scan of its bytes before any tree is built: brackets in texts do
// not count, escapes are honoured, and a reply nested deeper than the limit is refused like one that is not JSON.
#include "net/reply_json.h"

#include <gtest/gtest.h>

#include "support/nested_json.h"

namespace corvelle::net {
namespace {

using nlohmann::json;
using test::nested_lists;

TEST(ReplyJson, NestingIsCountedOutsideTexts) {
  const std::size_t limit = 3;
  const struct {
    const char* name;
    std::string text;
    bool deeper;
  } cases[] = {
      {"flat", R"({"a":1,"b":"x"})", false},
      {"at the limit", R"({"a":[{"b":1}]})", false},
      {"just over", R"({"a":[{"b":[]}]})", true},
      {"siblings do not add up", R"([[[]],[[]],{"a":[]}])", false},
      {"objects and lists alike", R"({"a":{"b":{"c":{}}}})", true},
      {"brackets in texts", R"(["[[[[{{{{", "]]]]", {"[[[[":"{{{{"}])", false},
      {"an escaped quote keeps the text open", R"(["\"[[[[", "\\\"{{{{"])", false},
      {"an escaped backslash ends before the quote", R"(["\\", [[[]]]])", true},
      {"other escapes", R"(["\n\t\u005b\/[[[["])", false},
      {"a text left open", R"(["[[[[[[)", false},
      {"closers too many", "]]]]]][[[]]]", false},
      {"closers too many, then deeper", "]]]]]][[[[", true},
      {"not JSON at all", "<html>[[[[</html>", true},
      {"empty", "", false},
      {"deep", nested_lists(), true},
      {"deep in a text", "\"" + nested_lists() + "\"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nested_deeper_than(c.text, limit), c.deeper);
  }
}

// Every reply of the wallet's services, the deepest ones included, is read; a reply one level deeper than the
// limit is refused as one that is not JSON is, and so is one nested 300,000 deep (600 kB).
TEST(ReplyJson, RepliesDeeperThanTheLimitAreNotJson) {
  const std::string block_with_access_list =
      R"({"number":"0x1","transactions":[{"hash":"0x2","accessList":[{"address":"0x3","storageKeys":["0x4"]}]}]})";
  const std::string batch = R"([{"jsonrpc":"2.0","id":1,"result":)" + block_with_access_list + "}]";
  EXPECT_EQ(parse_reply(batch)[0]["result"]["transactions"][0]["accessList"][0]["storageKeys"][0], "0x4");

  const std::string at_limit = nested_lists(max_reply_nesting);
  EXPECT_TRUE(parse_reply(at_limit).is_array());
  EXPECT_TRUE(parse_reply("[" + at_limit + "]").is_discarded());
  EXPECT_TRUE(parse_reply(R"({"jsonrpc":"2.0","id":1,"result":)" + nested_lists() + "}").is_discarded());
  EXPECT_TRUE(parse_reply("<html>").is_discarded());
}

}  // namespace
}  // namespace corvelle::net
