/*
 * Follows transactions from an explorer's HTTP reply to the lines shown to the user. Explorer
 * sends the query and passes rows to a callback or writes one "Error: " line; read_explorer_reply
 * turns a status and a body into rows or a failure; format_history filters, sorts and words the
 * rows as seen from the own address. fetch runs a whole request against a loopback server and
 * gathers rows, diagnostics and received requests, while the ExplorerReply tests hand bodies
 * straight to the reader. Dates depend on the process time zone, which is set before the first
 * test.
 */
#include "engine/history.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>

#include <nlohmann/json.hpp>

#include "support/loopback_server.h"

namespace corvelle::engine {
namespace {

using namespace std::chrono_literals;
using test::LoopbackReply;
using test::LoopbackRequest;
using test::LoopbackServer;

// The same address in two spellings: queries carry the checksummed one, while most sample rows use
// the lower-case one. The difference matters in format_history.
const std::string own = "0x9858EfFD232B4033E47d90003D41EC34EcaEda94";
const std::string own_lower = "0x9858effd232b4033e47d90003d41ec34ecaeda94";
const std::string other = "0x6fac4d18c912343bf86fa7049364dd4e424ab9c0";
const std::string usdt = "0xdac17f958d2ee523a2206206994597c13d831ec7";
// Also searched for in the diagnostics, which must never contain it.
const std::string key = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234567";

// Dates are local time: pin the zone so the expected texts hold on any machine.
class UtcZone : public ::testing::Environment {
 public:
  void SetUp() override {
    // The last argument overwrites a TZ that is already set, and tzset makes the C library read
    // the new value.
    setenv("TZ", "UTC", 1);
    tzset();
  }
};
// Registered during static initialization, so SetUp runs before any test. GoogleTest takes
// ownership of the object and deletes it.
const auto* const utc = ::testing::AddGlobalTestEnvironment(new UtcZone);

// Holds copies, so it can be examined after the server and the client of the request are gone.
struct Fetched {
  std::vector<RawHistoryRow> rows;
  std::string diagnostics;
  std::vector<LoopbackRequest> requests;
};

Fetched fetch(const LoopbackReply& reply, bool ether,
              std::chrono::milliseconds timeout = net::HttpClient::default_timeout) {
  // Gives the same reply to every request, whatever its path.
  LoopbackServer explorer([&](const LoopbackRequest&) { return reply; });
  // A short time-out only where the reply never comes in time; every other reply may take as long as a loaded
  // machine needs.
  net::HttpClient http(reply.delay > 0ms ? 200ms : timeout);
  std::ostringstream out;
  Explorer ex(http, explorer.url(), key, out);
  Fetched f;
  auto append = [&](RawHistoryRow row) { f.rows.push_back(std::move(row)); };
  // Only the token request names a contract; both ask about the same account.
  if (ether) ex.fetch_ether(own, append);
  else ex.fetch_token(usdt, own, append);
  f.diagnostics = out.str();
  f.requests = explorer.requests();
  return f;
}

TEST(Explorer, AsksTheExactPathsNewestFirst) {
  const auto eth = fetch({200, R"({"status":"1","result":[]})"}, true);
  const auto tok = fetch({200, R"({"status":"1","result":[]})"}, false);
  // at(0) throws if no request arrived, so the test fails instead of reading past the end. The
  // address goes out in its checksummed spelling, and the two requests limit their range
  // differently: by blocks here, by page and offset for tokens.
  EXPECT_EQ(eth.requests.at(0).target, "/api?module=account&action=txlist&address=" + own +
                                           "&startblock=0&endblock=99999999&sort=desc&apikey=" + key);
  EXPECT_EQ(tok.requests.at(0).target, "/api?module=account&action=tokentx&contractaddress=" + usdt +
                                           "&address=" + own + "&page=1&offset=100&sort=desc&apikey=" + key);
}

// A list of Ether transactions may be longer than the client's usual reply cap; the explorer's
// own cap still ends a reply that is too big to be one.
TEST(Explorer, LongListsAreReadAndHugeRepliesRefused) {
  using nlohmann::json;
  // The long input member is not part of a row; it makes each entry bulky, so fewer are needed to
  // pass the cap.
  const json row = {{"timeStamp", "1700000000"}, {"from", other}, {"to", own_lower}, {"value", "1"},
                    {"functionName", ""}, {"input", std::string(1000, 'a')}};
  json long_list = {{"status", "1"}, {"result", json::array()}};
  // The division rounds down, so one more row takes the rows alone past the cap: with a cap of
  // 1000 and rows of 300 bytes, 3 + 1 rows make 1200.
  const size_t rows = net::HttpClient::max_reply_bytes / row.dump().size() + 1;
  for (size_t i = 0; i < rows; ++i) long_list["result"].push_back(row);
  // Without this the test could pass with a list that never exceeded the usual cap.
  ASSERT_GT(long_list.dump().size(), net::HttpClient::max_reply_bytes);
  const auto read = fetch({200, long_list.dump()}, true, 60s);
  EXPECT_EQ(read.rows.size(), long_list["result"].size());
  EXPECT_EQ(read.diagnostics, "");

  // One byte over the explorer's own cap. Blanks would fail as JSON too, so the wording checked
  // below shows that the size was the reason.
  const auto huge = fetch({200, std::string(max_explorer_reply_bytes + 1, ' ')}, true, 60s);
  EXPECT_TRUE(huge.rows.empty());
  EXPECT_NE(huge.diagnostics.find("Error: "), std::string::npos);
  EXPECT_NE(huge.diagnostics.find("larger than"), std::string::npos) << huge.diagnostics;
}

// A key or address holding query syntax stays one value: it adds no parameter and reaches the
// explorer whole.
TEST(Explorer, EveryQueryValueIsEncoded) {
  LoopbackServer explorer([](const LoopbackRequest&) { return LoopbackReply{200, R"({"result":[]})"}; });
  net::HttpClient http;
  std::ostringstream out;
  // Sent raw, this would end the key at "KEY" and add a second sort parameter.
  const std::string hostile_key = "KEY&sort=asc";
  const std::string hostile_address = own + "&page=9";
  Explorer ex(http, explorer.url(), hostile_key, out);
  ex.fetch_ether(hostile_address, [](RawHistoryRow) {});
  // A raw "#" would start a fragment, and everything after it, the API key included, would not be
  // sent.
  ex.fetch_token(usdt + "#x", hostile_address, [](RawHistoryRow) {});
  using Query = std::vector<std::pair<std::string, std::string>>;
  const auto requests = explorer.requests();
  ASSERT_EQ(requests.size(), 2u);
  // Compares the whole list, so an added, missing or reordered parameter fails as well as a
  // changed value.
  EXPECT_EQ(requests[0].query(), (Query{{"module", "account"},
                                        {"action", "txlist"},
                                        {"address", hostile_address},
                                        {"startblock", "0"},
                                        {"endblock", "99999999"},
                                        {"sort", "desc"},
                                        {"apikey", hostile_key}}));
  EXPECT_EQ(requests[1].query(), (Query{{"module", "account"},
                                        {"action", "tokentx"},
                                        {"contractaddress", usdt + "#x"},
                                        {"address", hostile_address},
                                        {"page", "1"},
                                        {"offset", "100"},
                                        {"sort", "desc"},
                                        {"apikey", hostile_key}}));
}

TEST(Explorer, RowsInReplyOrderWithMalformedEntriesSkipped) {
  using nlohmann::json;
  auto entry = [](const char* t, const std::string& from, const std::string& to, const char* value,
                  const char* fn) {
    return json{{"timeStamp", t}, {"from", from}, {"to", to}, {"value", value}, {"functionName", fn}};
  };
  json missing_to = entry("1700000050", other, own_lower, "5", "");
  missing_to.erase("to");
  // A number where the explorer sends text: the entry must be skipped, not converted.
  json numeric_time = entry("1", "a", "b", "5", "");
  numeric_time["timeStamp"] = 1700000040;
  // The JSON library reads these braces as an array, because the elements are not all name and
  // value pairs. Three of the six are usable rows: the first two and the last.
  const json result = {
      entry("1700000200", own_lower, other, "250000000000000000", ""),
      entry("1700000100", other, own_lower, "1", "approve(address,uint256)"),
      missing_to,
      "not an entry",
      numeric_time,
      entry("1700000000", other, own_lower, "7", ""),
  };
  const std::string body = json{{"status", "1"}, {"result", result}}.dump();
  const auto f = fetch({200, body}, true);
  ASSERT_EQ(f.rows.size(), 3u);
  EXPECT_EQ(f.rows[0], (RawHistoryRow{"1700000200", "ETH", own_lower, other, "250000000000000000", ""}));
  // A contract call is still delivered at this stage; format_history is what leaves it out.
  EXPECT_EQ(f.rows[1].function_name, "approve(address,uint256)");
  EXPECT_EQ(f.rows[2].timestamp, "1700000000");
  // Skipped entries are passed over silently; a diagnostic is for a reply that fails as a whole.
  EXPECT_EQ(f.diagnostics, "");

  // Token rows need no function name and are labelled USDT.
  const auto t = fetch({200, R"({"result":[{"timeStamp":"9","from":"a","to":"b","value":"10"}]})"}, false);
  ASSERT_EQ(t.rows.size(), 1u);
  EXPECT_EQ(t.rows[0], (RawHistoryRow{"9", "USDT", "a", "b", "10", ""}));
}

TEST(Explorer, FailuresAddNoRowsAndSayErrorOnlyWhereTheyShould) {
  // Other statuses than 200 and a missing result give no rows and no message. The 429 reply
  // carries a good row to show that its body is not used. The refusal text repeats the API key,
  // which must not appear in the diagnostic.
  const struct {
    const char* name;
    LoopbackReply reply;
    bool diagnostic;
  } cases[] = {
      {"status 429", {429, R"({"result":[{"timeStamp":"1","from":"a","to":"b","value":"1"}]})"}, false},
      {"status 500", {500, "oops"}, false},
      {"no result", {200, R"({"status":"0","message":"NOTOK"})"}, false},
      {"refusal text", {200, R"({"status":"0","message":"NOTOK","result":"Invalid API Key )" + key + R"("})"}, true},
      {"null result", {200, R"({"status":"0","result":null})"}, true},
      {"html", {200, "<html>Cloudflare</html>", "text/html"}, true},
      {"truncated", {200, R"({"status":"1","result":[{"timeSt)"}, true},
      {"not an object", {200, "[]"}, true},
      {"reset", {200, "", "", 0ms, LoopbackReply::Action::reset}, true},
      {"slower than the time-out", {200, R"({"result":[]})", "application/json", 10min}, true},
  };
  for (const auto& c : cases) {
    for (bool ether : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (ether ? " (ether)" : " (token)"));
      const auto f = fetch(c.reply, ether);
      EXPECT_TRUE(f.rows.empty());
      if (c.diagnostic) {
        EXPECT_TRUE(f.diagnostics.starts_with("Error: ")) << f.diagnostics;
        // Exactly one line break: one failure makes one line, even if the quoted reply is long or
        // odd.
        EXPECT_EQ(std::count(f.diagnostics.begin(), f.diagnostics.end(), '\n'), 1) << f.diagnostics;
        EXPECT_EQ(f.diagnostics.find(key), std::string::npos) << f.diagnostics;
      } else {
        EXPECT_EQ(f.diagnostics, "");
      }
    }
  }
  // Unreachable explorer.
  net::HttpClient http;
  std::ostringstream out;
  // Nothing is expected to listen on port 1, so this covers a failure to connect, before any reply
  // exists. The callback must not run at all.
  Explorer(http, "http://127.0.0.1:1", key, out).fetch_ether(own, [](RawHistoryRow) { FAIL(); });
  EXPECT_TRUE(out.str().starts_with("Error: "));
  EXPECT_EQ(out.str().find(key), std::string::npos);
}

// The reader on its own: which rows a reply gives, and which replies fail as a whole.
TEST(ExplorerReply, RowsAndRefusalsOfEachForm) {
  // The row that sent_row below should produce; most cases mix that text with other entries to
  // show that it alone survives.
  const RawHistoryRow sent{"1700000200", "ETH", own_lower, other, "25", ""};
  const std::string sent_row =
      R"({"timeStamp":"1700000200","from":")" + own_lower + R"(","to":")" + other + R"(","value":"25","functionName":""})";
  const std::string nested = "explorer reply is nested too deeply";
  // Three open levels are allowed: the reply, its result list and an entry. A fourth refuses the
  // whole reply, so {"log":{}} inside an entry fails, while the list ["a",2] in place of an entry
  // is merely skipped. The limit applies as soon as it is reached, ahead of a syntax fault further
  // on, and the 100000 brackets need no recursion that deep. A failure left empty means the reply
  // was accepted, even without rows.
  const struct {
    const char* name;
    std::string body;
    std::vector<RawHistoryRow> rows;
    std::optional<std::string> failure;
  } cases[] = {
      {"a row", R"({"status":"1","message":"OK","result":[)" + sent_row + "]}", {sent}, {}},
      {"members in any order, unknown ones of any kind passed over",
       R"({"result":[{"value":"25","hash":"0x1","nonce":7,"isError":null,"gas":1.5,"functionName":"","to":")" +
           other + R"(","ok":true,"from":")" + own_lower + R"(","timeStamp":"1700000200"}],"status":"1"})",
       {sent}, {}},
      {"result before status, members beside it of any depth allowed",
       R"({"result":[)" + sent_row + R"(],"status":"1","extra":{"a":[1,2]},"more":[[]]})", {sent}, {}},
      {"entries that are no rows skipped",
       R"({"result":["text",1,null,true,[],["a",2],{},{"timeStamp":5},)" + sent_row + "]}", {sent}, {}},
      {"a member that is no text spoils its row",
       R"({"result":[{"timeStamp":"1","from":"a","to":null,"value":"1","functionName":""},)" + sent_row + "]}",
       {sent}, {}},
      {"a member given twice counts with its last value",
       R"({"result":[{"timeStamp":"1","from":"a","to":"b","value":"1","functionName":"","to":7},)"
       R"({"timeStamp":"1","from":"a","to":"b","value":"1","functionName":"x","functionName":""}]})",
       {{"1", "ETH", "a", "b", "1", ""}}, {}},
      {"result given twice counts with its last value",
       R"({"result":[)" + sent_row + R"(],"result":"Max rate limit reached"})", {},
       "explorer refused the request: Max rate limit reached"},
      {"a list after a refusal", R"({"result":"NOTOK","result":[)" + sent_row + "]}", {sent}, {}},
      {"no result", R"({"status":"0","message":"NOTOK"})", {}, {}},
      {"empty list", R"({"status":"0","message":"No transactions found","result":[]})", {}, {}},
      {"refusal text kept as the explorer wrote it", "{\"result\":\"Invalid\\u001b[2J\\nKey\"}", {},
       "explorer refused the request: Invalid\x1b[2J\nKey"},
      {"refusal without text", R"({"result":{"error":"x"}})", {}, "explorer refused the request"},
      {"not an object", R"([)" + sent_row + "]", {}, "explorer reply is not a JSON object"},
      {"a text", R"("result")", {}, "explorer reply is not a JSON object"},
      {"a container in a row", R"({"result":[)" + sent_row + R"(,{"timeStamp":"1","log":{}}]})", {}, nested},
      {"a row member that is a list", R"({"result":[{"from":[]},)" + sent_row + "]}", {}, nested},
      {"lists in the list", R"({"result":[[[]]]})", {}, nested},
      {"nested beside the list", R"({"result":[],"status":{"a":{"b":{}}}})", {}, nested},
      {"nested lists as the whole reply", std::string(100000, '[') + std::string(100000, ']'), {}, nested},
      {"nested before a fault further on", R"({"result":[[[1]]],)", {}, nested},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ExplorerReply reply = read_explorer_reply(200, c.body, "ETH", true);
    // Rows and failure are both compared, so a failed reply that still hands out rows is caught.
    EXPECT_EQ(reply.rows, c.rows);
    EXPECT_EQ(reply.failure, c.failure);
  }
  // A body that is not JSON fails with the reader's own words, whatever it holds before the fault.
  for (const std::string& body : {R"({"result":[)" + sent_row + ",", std::string(R"({"result":[{"a":1}])"), std::string()}) {
    // The bodies break off after a complete row, lack the closing brace, or are empty. A row read
    // before the fault must not be kept.
    const ExplorerReply reply = read_explorer_reply(200, body, "ETH", true);
    EXPECT_TRUE(reply.rows.empty()) << body;
    ASSERT_TRUE(reply.failure) << body;
    EXPECT_NE(reply.failure->find("parse error"), std::string::npos) << *reply.failure;
  }
}

// A reply keeps no more rows than the explorer hands out for its request, the first ones (the newest:
// both requests ask newest first), and the rest of the reply is still read to its end.
TEST(ExplorerReply, RowsBeyondTheExplorersAllowancePassedOver) {
  // Timestamps fall by one per row, which lets the test tell which rows were kept. The tail either
  // closes the reply object or leaves it open.
  auto reply_of = [](std::size_t rows, const char* tail) {
    std::string body = R"({"status":"1","result":[)";
    for (std::size_t i = 0; i < rows; ++i) {
      if (i > 0) body += ',';
      // Rows that are no rows do not count.
      body += R"({},"x",{"timeStamp":")" + std::to_string(2000000000 - i) +
              R"(","from":"a","to":"b","value":"1","functionName":""})";
    }
    return body + "]" + tail;
  };
  for (const bool ether : {true, false}) {
    SCOPED_TRACE(ether ? "ether" : "token");
    const std::size_t allowance = ether ? max_ether_rows : max_token_rows;
    // 500 rows over the allowance, each preceded by two entries that are no rows; if those
    // counted, fewer real rows would come back.
    const ExplorerReply reply = read_explorer_reply(200, reply_of(allowance + 500, "}"), "L", ether);
    EXPECT_FALSE(reply.failure);
    ASSERT_EQ(reply.rows.size(), allowance);
    EXPECT_EQ(reply.rows.front().timestamp, "2000000000");
    // Row i has the time 2000000000 - i and the last one kept is i = allowance - 1. An allowance
    // of 100 would end at 1999999901.
    EXPECT_EQ(reply.rows.back().timestamp, std::to_string(2000000000 - allowance + 1));

    // A fault past the rows kept still makes the reply unreadable.
    const ExplorerReply cut = read_explorer_reply(200, reply_of(allowance + 500, ""), "L", ether);
    EXPECT_TRUE(cut.rows.empty());
    EXPECT_TRUE(cut.failure);
  }
  // A reply of nothing but empty rows, as long as the explorer's reply may be, gives none.
  std::string empties = R"({"result":[{})";
  // Over a million empty entries: the allowance never fills up, so the reader has to go through
  // all of them without keeping anything.
  for (std::size_t i = 0; i < (1u << 20); ++i) empties += ",{}";
  const ExplorerReply none = read_explorer_reply(200, empties + "]}", "ETH", true);
  EXPECT_TRUE(none.rows.empty());
  EXPECT_FALSE(none.failure);
}

// Texts as long as an entry's input data may be are read; a longer one refuses the reply before it is parsed,
// wherever it stands, closed or not, escapes counted as written.
TEST(ExplorerReply, TextsLongerThanAnyEntrysRefused) {
  // Ends inside the open input text, so each case decides its length before row_tail closes it.
  const std::string row_head = R"({"result":[{"timeStamp":"1","from":"a","to":"b","value":"1","functionName":"","input":")";
  const std::string row_tail = R"("}]})";
  const std::string too_long = "explorer reply holds a text longer than any entry's";
  const std::size_t longest = max_explorer_text_bytes;
  // Length is counted in bytes between the quotes as written. The second case has longest - 2
  // letters and the two bytes of an escaped quote: exactly the limit, though it decodes to one
  // byte less. In the fourth, a scan that took the escaped quote for the end would miss the long
  // text. A text left open must fail for its length, not as a parse error.
  const struct {
    const char* name;
    std::string body;
    std::optional<std::string> failure;
  } cases[] = {
      {"longest input", row_head + std::string(longest, 'a') + row_tail, {}},
      {"longest input, escapes as written", row_head + std::string(longest - 2, 'a') + "\\\"" + row_tail, {}},
      {"input one byte longer", row_head + std::string(longest + 1, 'a') + row_tail, too_long},
      {"escaped quote inside", row_head + "\\\"" + std::string(longest, 'a') + row_tail, too_long},
      {"refusal text", R"({"result":")" + std::string(longest + 1, 'x') + R"("})", too_long},
      {"a key", "{\"" + std::string(longest + 1, 'k') + "\":1}", too_long},
      {"left open", R"({"result":")" + std::string(longest + 1, 'x'), too_long},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ExplorerReply reply = read_explorer_reply(200, c.body, "ETH", true);
    EXPECT_EQ(reply.failure, c.failure);
    // An accepted body holds exactly one row; a refused one gives none.
    EXPECT_EQ(reply.rows.size(), c.failure ? 0u : 1u);
  }
}

// What the explorer says in a refusal or a faulty body reaches the terminal as one line of printable text.
TEST(Explorer, ControlCharactersNeverReachTheDiagnosticLine) {
  // Each control character becomes one "?", also where UTF-8 needs two bytes for it, as with
  // U+009B. U+00A0 lies just past the C1 range and stays. The printable rest of an escape
  // sequence, such as "[2J", stays too. In the last body the literal is split because "\x9b31"
  // would be read as one long hex escape.
  const struct {
    const char* name;
    std::string body;
    std::string line;  // empty: only checked to be printable
  } cases[] = {
      {"escape sequences and line breaks",
       "{\"status\":\"0\",\"result\":\"Invalid\\u001b[2J\\r\\nAPI\\tKey\\u0000\\u007f\"}",
       "Error: explorer refused the request: Invalid?[2J??API?Key??\n"},
      {"C1 controls", "{\"result\":\"a\\u009b31mb\\u0085c\\u00a0d\"}",
       "Error: explorer refused the request: a?31mb?c\u00a0d\n"},
      {"raw bytes quoted by the parser", std::string("{\"result\":[\x7f\x1b]}"), ""},
      {"raw C1 bytes quoted by the parser", std::string("\xc2\x9b" "31m"), ""},
  };
  for (const auto& c : cases) {
    for (const bool ether : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (ether ? " (ether)" : " (token)"));
      const auto f = fetch({200, c.body}, ether);
      EXPECT_TRUE(f.rows.empty());
      if (!c.line.empty()) {
        EXPECT_EQ(f.diagnostics, c.line);
      }
      // Stops the case here, so the text cut below is known to be one diagnostic ending in a line
      // break.
      ASSERT_TRUE(f.diagnostics.starts_with("Error: ")) << f.diagnostics;
      ASSERT_TRUE(f.diagnostics.ends_with("\n"));
      // The closing line break is itself a control character, so it is taken off before the check.
      const std::string text = f.diagnostics.substr(0, f.diagnostics.size() - 1);
      for (std::size_t i = 0; i < text.size(); ++i) {
        // char may be signed, and a byte such as 0x9b would then be negative and count as below
        // 0x20.
        const auto b = static_cast<unsigned char>(text[i]);
        EXPECT_FALSE(b < 0x20 || b == 0x7f) << "byte " << int(b) << " at " << i << ": " << text;
        if (b == 0xc2 && i + 1 < text.size()) {
          // UTF-8 writes U+0080 to U+009F as 0xc2 followed by 0x80 to 0x9f, and the mask picks out
          // just those second bytes. For U+00A0 it gives 0xa0, which passes.
          EXPECT_FALSE((static_cast<unsigned char>(text[i + 1]) & 0xe0) == 0x80) << "C1 at " << i << ": " << text;
        }
      }
    }
  }
}

TEST(FormatHistory, DirectionFormatsOrderAndSkippedRows) {
  const std::vector<RawHistoryRow> rows = {
      {"1700000000", "ETH", own_lower, other, "250000000000000000", ""},        // sent quarter ether
      {"1700000300", "USDT", other, own_lower, "8200000", ""},                 // received 8.2 USDT
      {"1700000300", "ETH", own, other, "1", ""},                              // own address checksummed: received
      {"1700000100", "ETH", other, own_lower, "5", "transfer(address,uint256)"},  // contract call: not listed
      {"999999999", "USDT", own_lower, own_lower, "10", ""},                   // to itself: sent
      {"1700000200", "ETH", other, own_lower, "12x", ""},                      // unreadable value: skipped
      {"17000002e0", "ETH", other, own_lower, "1", ""},                        // unreadable time: skipped
      {"", "ETH", other, own_lower, "1", ""},                                  // no time: skipped
  };
  // The own address is passed checksummed and still matches the lower-case rows, but a row that is
  // itself checksummed does not match. That is why the third row counts as received although it
  // was sent from this address.
  const auto shown = format_history(rows, own);
  // Four of the eight rows remain. 1700000000 is 22:13 UTC on 14 November 2023, and 300 seconds
  // later it is 22:18. Ten units of USDT are 0.00001 and show as 0.00, so a tiny amount is listed,
  // not dropped.
  const std::vector<HistoryRow> expected = {
      // Timestamps compare as texts: a nine-digit "9..." sorts ahead of every "17...".
      {"- 0.00 USDT", "To: " + own_lower, "USDT", "09-09-2001, 01:46"},
      // Equal timestamps keep their order.
      {"+ 8.20 USDT", "From: " + other, "USDT", "14-11-2023, 22:18"},
      {"+ 0.000000 ETH", "From: " + own, "ETH", "14-11-2023, 22:18"},
      {"- 0.250000 ETH", "To: " + other, "ETH", "14-11-2023, 22:13"},
  };
  EXPECT_EQ(shown, expected);
  EXPECT_TRUE(format_history({}, own).empty());
}

TEST(FormatHistory, ValuesRoundToTheirPlaces) {
  // ETH values are divided by 10^18 and shown with six places, USDT values by 10^6 with two:
  // 123456789 becomes 123.456789 and then 123.46.
  const struct {
    const char* label;
    const char* value;
    const char* amount;
  } cases[] = {
      {"ETH", "1000000000000000000", "+ 1.000000 ETH"},
      {"ETH", "1234567890123456789", "+ 1.234568 ETH"},
      // The largest value goes through a double, as every value does.
      {"ETH", "115792089237316195423570985008687907853269984665640564039457584007913129639935",
       "+ 115792089237316203707617735395386539918674240093853421928448.000000 ETH"},
      {"USDT", "1", "+ 0.00 USDT"},
      {"USDT", "5000", "+ 0.01 USDT"},  // 0.005 is just above half in binary
      {"USDT", "123456789", "+ 123.46 USDT"},
  };
  for (const auto& c : cases) {
    // The own address is always the receiver here, hence the plus signs. Time "1" is one second
    // past the epoch, which shows as midnight because the date has no seconds.
    const auto shown = format_history({{"1", c.label, other, own_lower, c.value, ""}}, own);
    // Guards the access to shown[0]: a value that could not be read would leave the list empty.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].amount, c.amount) << c.value;
    EXPECT_EQ(shown[0].date, "01-01-1970, 00:00");
  }
}

}  // namespace
}  // namespace corvelle::engine
