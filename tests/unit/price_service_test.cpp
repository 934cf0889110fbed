/*
 * Runs PriceService against loopback servers with canned replies and checks both the requests it
 * sends and the Price it makes of what comes back. The first two tests answer with an empty object
 * and look only at the recorded requests. The two table tests build a fresh server and client for
 * each case and compare the result with a number, none or not available. Token and ether lookups
 * treat a missing price and an error status differently, so expectations cannot be copied from one
 * table to the other.
 */
#include "engine/price_service.h"

#include <gtest/gtest.h>

#include "support/loopback_server.h"
#include "support/nested_json.h"

namespace corvelle::engine {
namespace {

using namespace std::chrono_literals;
using test::LoopbackReply;
using test::LoopbackRequest;
using test::LoopbackServer;

// Kept in lower case because the lookup in the reply is by exact text: the "checksummed key" case
// holds the same address in mixed case and must give not available.
const std::string usdc = "0xa0b86991c6218b36c1d19d4a2e9eb0ce3606eb48";
// Has no character that needs percent-encoding, so the exact-path test can paste it into the
// expected target unchanged.
const std::string key = "CG-abcdefghijklmnopqrstuvwx";

// The argument is pasted in as raw JSON, not as a quoted text, so a caller can pass null, a quoted
// price, 1e999 or nested lists. For "1" the body ends in :{"usd":1}}.
std::string price_body(const std::string& usd) { return R"({")" + usdc + R"(":{"usd":)" + usd + "}}"; }

TEST(PriceService, AsksTheExactPathsWithTheKey) {
  LoopbackServer service([](const LoopbackRequest&) { return LoopbackReply{200, "{}"}; });
  net::HttpClient http;
  PriceService prices(http, service.url(), key);
  prices.token_price(usdc);
  prices.ether_price();
  const auto requests = service.requests();
  // ASSERT rather than EXPECT, since the lines below index the list and must not run when a
  // request is absent.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  // Compares the raw target, so the order of the parameters counts as well as their values.
  EXPECT_EQ(requests[0].target, "/api/v3/simple/token_price/ethereum?contract_addresses=" + usdc +
                                    "&vs_currencies=usd&x_cg_pro_api_key=" + key);
  EXPECT_EQ(requests[1].target, "/api/v3/simple/price?ids=ethereum&vs_currencies=usd&x_cg_pro_api_key=" + key);
}

// A key holding query syntax stays one value: it adds no parameter and reaches the service whole.
TEST(PriceService, EveryQueryValueIsEncoded) {
  LoopbackServer service([](const LoopbackRequest&) { return LoopbackReply{200, "{}"}; });
  net::HttpClient http;
  // Sent unencoded, the & would end the key at "CG-abc" and add a second vs_currencies parameter.
  const std::string hostile_key = "CG-abc&vs_currencies=eur";
  PriceService prices(http, service.url(), hostile_key);
  prices.token_price("0xabc&ids=bitcoin");
  prices.ether_price();
  using Query = std::vector<std::pair<std::string, std::string>>;
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 2u);
  // The pairs are compared with the values as they were before encoding, in order; a split value
  // would show up as an additional pair.
  EXPECT_EQ(requests[0].query(), (Query{{"contract_addresses", "0xabc&ids=bitcoin"},
                                        {"vs_currencies", "usd"},
                                        {"x_cg_pro_api_key", hostile_key}}));
  EXPECT_EQ(requests[1].query(),
            (Query{{"ids", "ethereum"}, {"vs_currencies", "usd"}, {"x_cg_pro_api_key", hostile_key}}));
}

// Only a JSON number under the asked address, in a reply with a good status, becomes a price. An
// explicit null means none, while a missing entry or a missing usd is not available. The truncated
// case keeps 20 characters and so stops inside the address. The case with nesting beside the price
// drops the first brace of price_body("1") to join it to an object already begun.
TEST(PriceService, TokenPriceReplies) {
  const Price na = Price::not_available();
  const struct {
    const char* name;
    LoopbackReply reply;
    Price price;
  } cases[] = {
      {"fractional", {200, price_body("0.9998")}, Price::number(0.9998)},
      {"integer", {200, price_body("1")}, Price::number(1)},
      {"1.0", {200, price_body("1.0")}, Price::number(1)},
      {"exponent", {200, price_body("1.2e-05")}, Price::number(1.2e-05)},
      {"null", {200, price_body("null")}, Price::none()},
      {"text price", {200, price_body(R"("1.00")")}, na},
      {"too large for a number", {200, price_body("1e999")}, na},
      {"empty object", {200, "{}"}, na},
      {"no usd", {200, R"({")" + usdc + R"(":{"eur":1}})"}, na},
      {"entry not an object", {200, R"({")" + usdc + R"(":5})"}, na},
      {"checksummed key", {200, R"({"0xA0b86991c6218b36c1d19D4a2e9Eb0cE3606eB48":{"usd":1}})"}, na},
      {"status 404 with a price", {404, price_body("1")}, na},
      {"status 429", {429, R"({"status":{"error_code":429}})"}, na},
      {"status 500", {500, ""}, na},
      {"html", {200, "<html><body>Just a moment...</body></html>", "text/html"}, na},
      {"truncated", {200, price_body("1").substr(0, 20)}, na},
      {"list", {200, "[]"}, na},
      {"nested too deeply as the price", {200, price_body(test::nested_lists())}, na},
      {"nested too deeply beside the price", {200, R"({"x":)" + test::nested_lists() + "," + price_body("1").substr(1)},
       na},
      {"dropped connection", {200, "", "", 0ms, LoopbackReply::Action::close}, na},
      {"reset connection", {200, "", "", 0ms, LoopbackReply::Action::reset}, na},
      {"slower than the time-out", {200, price_body("1"), "application/json", 10min}, na},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The handler refers to the current case, which outlives the server because the server is
    // destroyed at the end of each round.
    LoopbackServer service([&](const LoopbackRequest&) { return c.reply; });
    // A short time-out only where the reply never comes in time; every other reply may take as long as a
    // loaded machine needs.
    net::HttpClient http(c.reply.delay > 0ms ? 200ms : net::HttpClient::default_timeout);
    EXPECT_EQ(PriceService(http, service.url(), key).token_price(usdc), c.price);
  }
  // No server is started here; the test counts on nothing listening on port 1, so the connection
  // itself fails.
  net::HttpClient http;
  EXPECT_EQ(PriceService(http, "http://127.0.0.1:1", key).token_price(usdc), na);
}

// Here the body decides and the status does not: a 500 reply with a price of 2 gives 2, and a 401
// error object without "ethereum" gives none. A missing usd is none too, unlike for a token, but
// an "ethereum" that is not an object is not available.
TEST(PriceService, EtherPriceReplies) {
  const Price na = Price::not_available();
  const struct {
    const char* name;
    LoopbackReply reply;
    Price price;
  } cases[] = {
      {"fractional", {200, R"({"ethereum":{"usd":3456.78}})"}, Price::number(3456.78)},
      {"integer", {200, R"({"ethereum":{"usd":3000}})"}, Price::number(3000)},
      {"null", {200, R"({"ethereum":{"usd":null}})"}, Price::none()},
      {"no usd", {200, R"({"ethereum":{}})"}, Price::none()},
      {"error object with status 401", {401, R"({"status":{"error_code":10002,"error_message":"key"}})"},
       Price::none()},
      {"whatever the status, a price is a price", {500, R"({"ethereum":{"usd":2}})"}, Price::number(2)},
      {"text price", {200, R"({"ethereum":{"usd":"3000"}})"}, na},
      {"ethereum not an object", {200, R"({"ethereum":null})"}, na},
      {"html", {200, "<html>error</html>", "text/html"}, na},
      {"truncated", {200, R"({"ethereum":{"us)"}, na},
      {"nested too deeply beside the price", {200, R"({"ethereum":{"usd":1},"x":)" + test::nested_lists() + "}"},
       na},
      {"reset connection", {200, "", "", 0ms, LoopbackReply::Action::reset}, na},
      {"slower than the time-out", {200, R"({"ethereum":{"usd":1}})", "application/json", 10min}, na},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer service([&](const LoopbackRequest&) { return c.reply; });
    // A short time-out only where the reply never comes in time; every other reply may take as long as a
    // loaded machine needs.
    net::HttpClient http(c.reply.delay > 0ms ? 200ms : net::HttpClient::default_timeout);
    EXPECT_EQ(PriceService(http, service.url(), key).ether_price(), c.price);
  }
  net::HttpClient http;
  EXPECT_EQ(PriceService(http, "http://127.0.0.1:1", key).ether_price(), na);
}

}  // namespace
}  // namespace corvelle::engine
