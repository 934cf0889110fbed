// The parallel fetches against the stand-in services: values in list order, the order of the
// request phases, and every fault turned into its failure value.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "support/devnet_client.h"

namespace corvelle::engine {
namespace {

using namespace std::chrono_literals;
using eth::uint256;
using nlohmann::json;
using test::Devnet;

// The order matters: entry i is compared with token price i, so index 3 has to stay USDC for the
// price fault test. Each name is also the end of a PRICE_ environment key.
const char* const priced_ids[] = {"LINK", "TUSD", "UNI", "USDC", "SHIB", "WBTC", "USDT"};
// The same order with USDT2 added at the end, compared with token balance i; index 6 is USDT.
const char* const balance_ids[] = {"LINK", "TUSD", "UNI", "USDC", "SHIB", "WBTC", "USDT", "USDT2"};

// A node request with a contract call in it: one call, or a balance read batched with decimals().
bool is_token_call(const json& entry) {
  // A search inside the logged text, not an equality test, because a batched request has more than
  // the one method name in it.
  return entry["rpc_method"].get<std::string>().find("eth_call") != std::string::npos;
}

// Gives each test its own session and its own new account, so the faults, latency and logs it uses
// are picked out by session.id although the Devnet instance is shared.
class Fetches : public ::testing::Test {
 protected:
  Fetches() : engine(session.settings, account) {}

  // Reads the price from the devnet's environment, so no test hard-codes one. The tests compare
  // for equality, so the engine has to arrive at the same double as std::stod.
  Price expected_price(const std::string& id) {
    const std::string text = devnet.env("PRICE_" + id);
    return Price::number(std::stod(text));
  }

  void expect_funded_balances(const Balances& b) {
    // The loop below indexes eight tokens, so a wrong size has to stop here. ASSERT_EQ leaves only
    // this helper: the calling test goes on.
    ASSERT_EQ(b.tokens.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
      SCOPED_TRACE(balance_ids[i]);
      EXPECT_TRUE(b.tokens[i].read);
      EXPECT_EQ(b.tokens[i].whole(), 1000.0);
      EXPECT_EQ(b.tokens[i].decimals, std::stoul(devnet.env(std::string("TOKEN_") + balance_ids[i] + "_DECIMALS")));
    }
    EXPECT_EQ(b.ether.text(), "100");
  }

  // The declaration order is the initialisation order: session and account come from devnet, and
  // engine is built from both, so it has to stay last.
  Devnet& devnet = Devnet::instance();
  Devnet::Session session = devnet.new_session();
  Devnet::Account account = devnet.new_account();
  test::SignedInEngine engine;
};

TEST_F(Fetches, PricesAreKeptInListOrderFromTheStartUpFetch) {
  // Before the first fetch the list is empty and the Ether price is none(), which differs from the
  // not_available() of a fetch that failed.
  EXPECT_TRUE(engine->get_prices_before().empty());
  EXPECT_EQ(engine->get_price_eth_before(), Price::none());
  // The first token is the slowest: its value still comes first.
  devnet.add_fault({{"session", session.id}, {"service", "price"}, {"match", priced_tokens[0]}, {"delay_ms", 150}});
  engine->get_prices();
  const PriceList& prices = engine->get_prices_before();
  ASSERT_EQ(prices.size(), 7u);
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(prices[i], expected_price(priced_ids[i])) << priced_ids[i];
  EXPECT_EQ(engine->get_price_eth_before(), expected_price("ETH"));

  // The Ether price is asked only after every token price is in.
  const json log = devnet.log(session.id, "price");
  // Seven token prices and one Ether price.
  ASSERT_EQ(log.size(), 8u);
  long long last_token_end = 0;
  for (const json& e : log) {
    if (e["kind"] == "token_price") {
      // A request ends at its start plus its duration: one logged at 1000 ms that took 150 ms ends
      // at 1150. The maximum is kept because the last one started need not be the last to end.
      last_token_end = std::max(last_token_end, e["time_ms"].get<long long>() + e["duration_ms"].get<long long>());
    }
  }
  EXPECT_EQ(log.back()["kind"], "ether_price");
  // Equal times pass, since whole milliseconds cannot separate two events within the same one.
  EXPECT_GE(log.back()["time_ms"].get<long long>(), last_token_end);
}

// Each case spoils the USDC reply alone. A usd of null is a readable answer without a price,
// none(); a missing entry, text in place of a number or a failed request is not_available().
TEST_F(Fetches, APriceFaultTouchesOnlyItsToken) {
  const struct {
    const char* name;
    json fault;
    Price price;
  } cases[] = {
      {"status 500", {{"status", 500}, {"body", "{}"}}, Price::not_available()},
      {"status 429", {{"status", 429}, {"json", {{"status", {{"error_code", 429}}}}}}, Price::not_available()},
      {"html", {{"status", 200}, {"body", "<html>captcha</html>"}, {"content_type", "text/html"}}, Price::not_available()},
      {"truncated", {{"status", 200}, {"body", R"({"0xa0b86991c6218b36c1d19d4a2e9eb0ce3606eb48":{"us)"}},
       Price::not_available()},
      {"missing entry", {{"status", 200}, {"json", json::object()}}, Price::not_available()},
      {"missing usd", {{"status", 200}, {"json", {{usdc_contract, {{"eur", 1}}}}}}, Price::not_available()},
      {"null", {{"status", 200}, {"json", {{usdc_contract, {{"usd", nullptr}}}}}}, Price::none()},
      {"text", {{"status", 200}, {"json", {{usdc_contract, {{"usd", "1.00"}}}}}}, Price::not_available()},
      {"integer", {{"status", 200}, {"json", {{usdc_contract, {{"usd", 1}}}}}}, Price::number(1)},
      {"reset", {{"reset", true}}, Price::not_available()},
      {"slower than the time-out", {{"delay_ms", 600000}}, Price::not_available()},
  };
  // Far longer than any reply of the local services takes, however loaded the machine; the slow fault answers
  // far later still.
  engine->http_client().set_timeout(5s);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json fault = c.fault;
    fault.update({{"session", session.id}, {"service", "price"}, {"match", usdc_contract}});
    devnet.add_fault(fault);
    const PricesAndBalances all = engine->get_prices1();
    // Cleared before the checks, so a case that fails them cannot leave its fault to the next one.
    devnet.clear(session.id);
    ASSERT_EQ(all.token_prices.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
      EXPECT_EQ(all.token_prices[i], i == 3 ? c.price : expected_price(priced_ids[i])) << priced_ids[i];
    }
    EXPECT_EQ(all.ether_price, expected_price("ETH"));
  }
}

// The Ether price follows other rules than a token price: any readable JSON object without a usd
// number gives none(), even under status 401, while a body that is not JSON or a cut connection
// gives not_available().
TEST_F(Fetches, EtherPriceFaults) {
  const struct {
    const char* name;
    json fault;
    Price price;
  } cases[] = {
      {"error object, status 401", {{"status", 401}, {"json", {{"status", {{"error_code", 10002}}}}}}, Price::none()},
      {"no usd", {{"status", 200}, {"json", {{"ethereum", json::object()}}}}, Price::none()},
      {"null", {{"status", 200}, {"json", {{"ethereum", {{"usd", nullptr}}}}}}, Price::none()},
      {"integer", {{"status", 200}, {"json", {{"ethereum", {{"usd", 3000}}}}}}, Price::number(3000)},
      {"html", {{"status", 502}, {"body", "<html>bad gateway</html>"}}, Price::not_available()},
      {"reset", {{"reset", true}}, Price::not_available()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json fault = c.fault;
    fault.update({{"session", session.id}, {"service", "price"}, {"kind", "ether_price"}});
    devnet.add_fault(fault);
    const EtherPriceAndBalance pb = engine->get_eth_price_and_balance();
    devnet.clear(session.id);
    EXPECT_EQ(pb.price, c.price);
    // The balance is read in the same call and must survive whatever happened to the price.
    EXPECT_EQ(pb.balance.text(), "100");
  }
}

TEST_F(Fetches, AnUnreachablePriceServiceGivesNotAvailableEverywhere) {
  devnet.add_fault({{"session", session.id}, {"service", "price"}, {"reset", true}});
  engine->get_prices();
  // Without this check an empty list would pass the loop below, having nothing to compare.
  ASSERT_EQ(engine->get_prices_before().size(), 7u);
  for (const Price& p : engine->get_prices_before()) EXPECT_EQ(p, Price::not_available());
  EXPECT_EQ(engine->get_price_eth_before(), Price::not_available());
  const PricesAndBalances all = engine->get_prices1();
  for (const Price& p : all.token_prices) EXPECT_EQ(p, Price::not_available());
  expect_funded_balances(Balances{all.tokens, all.ether});
}

TEST_F(Fetches, TokenBalancesStartOnlyOnceEveryPriceIsIn) {
  // Every reply waits long enough that the Ether balance request, sent together with the price requests, reaches
  // the service before the last price is out even when the machine is slow to schedule it.
  devnet.set_latency(500, session.id);
  const PricesAndBalances all = engine->get_prices1();
  expect_funded_balances(Balances{all.tokens, all.ether});

  long long prices_done = 0;
  for (const json& e : devnet.log(session.id, "price")) {
    if (e["kind"] == "token_price") {
      prices_done = std::max(prices_done, e["time_ms"].get<long long>() + e["duration_ms"].get<long long>());
    }
  }
  // Starts at the largest value so that the first token call found replaces it.
  long long first_token_call = std::numeric_limits<long long>::max();
  long long balance_start = 0;
  for (const json& e : devnet.log(session.id, "node")) {
    if (is_token_call(e)) first_token_call = std::min(first_token_call, e["time_ms"].get<long long>());
    if (e["rpc_method"] == "eth_getBalance") balance_start = e["time_ms"].get<long long>();
  }
  // If no token call was logged, the largest value would still be there and the next comparison
  // would pass without proving anything.
  ASSERT_NE(first_token_call, std::numeric_limits<long long>::max());
  EXPECT_GE(first_token_call, prices_done);
  // The Ether balance goes out with the prices, not after them.
  EXPECT_LT(balance_start, prices_done);
}

TEST_F(Fetches, BalanceFailuresAreZeroExceptTheEtherBalance) {
  // One token's balance read fails: 0 at its index, the others read.
  devnet.add_fault({{"session", session.id}, {"service", "node"}, {"match", "eth_call"}, {"status", 500},
                    {"body", "x"}, {"times", 1}});
  Balances b = engine->get_balances_tokens_eth();
  // The fault hits a single eth_call, and which token's read that is depends on timing, so the
  // failed reads are counted instead of looked up by index.
  EXPECT_EQ(std::count_if(b.tokens.begin(), b.tokens.end(), [](const TokenBalance& t) { return !t.read; }), 1);
  devnet.clear(session.id);

  // The Ether balance failure reaches the caller, after every other task of the call ended.
  devnet.add_fault({{"session", session.id}, {"service", "node"}, {"match", "eth_getBalance"}, {"status", 500},
                    {"body", "x"}});
  // The delay keeps token reads under way around the failure, so a call that threw without waiting
  // for them would leave unanswered entries in the log.
  devnet.set_latency(50, session.id);
  // The log still has the requests of the first part; the count below skips them.
  const size_t earlier = devnet.log(session.id, "node").size();
  EXPECT_THROW(engine->get_prices1(), eth::RpcHttpError);
  const json node_log = devnet.log(session.id, "node");
  const auto balance_reads = std::count_if(node_log.begin() + earlier, node_log.end(),
                                           is_token_call);
  // At least one read for each of the eight tokens, although the Ether balance failed.
  EXPECT_GE(balance_reads, 8);
  for (const json& e : node_log) EXPECT_FALSE(e["status"].is_null()) << e;  // every request was answered
  // This fault has no "times", so it still holds for these two calls.
  EXPECT_THROW(engine->get_all(), eth::RpcHttpError);
  EXPECT_THROW(engine->get_eth_balance_(), eth::RpcHttpError);
}

TEST_F(Fetches, GetAllLeavesTheHistoryForTheHistoryScreen) {
  Devnet::Account friend_account = devnet.new_account();
  {
    // The sender works in the same session, so its requests land in the logs read below. The block
    // ends its engine before the reads start.
    test::SignedInEngine other(session.settings, friend_account);
    other->send_erc20(account.address, "12.5", usdt_contract,
                      other->send_erc20_estimated_gas(account.address, "12.5", usdt_contract));
  }
  Balances b = engine->get_all();
  EXPECT_TRUE(b.tokens[6].read);
  // The funded 1000 plus the 12.5 received; index 6 is USDT.
  EXPECT_EQ(b.tokens[6].whole(), 1012.5);
  const size_t explorer_requests = devnet.log(session.id, "explorer").size();
  EXPECT_EQ(explorer_requests, 3u);

  // Takes the rows get_all fetched and empties the store, which is why this call makes no request
  // and the second one below does.
  const std::vector<HistoryRow> rows = engine->get_history();
  EXPECT_EQ(devnet.log(session.id, "explorer").size(), explorer_requests);  // no new request
  ASSERT_FALSE(rows.empty());
  // The plus sign marks an incoming transfer, and 12.5 is shown with two decimals.
  EXPECT_EQ(rows.front().amount, "+ 12.50 USDT");
  EXPECT_EQ(rows.front().counterpart, "From: " + friend_account.address.substr(0, 2) +
                                          [&] {
                                            // The row shows the address in lower case, so the
                                            // expected text is lowered too, after its first two
                                            // characters.
                                            std::string s = friend_account.address.substr(2);
                                            for (char& c : s) c = static_cast<char>(std::tolower(c));
                                            return s;
                                          }());
  // Emptied: the next call asks the explorer again.
  engine->get_history();
  // Three requests for get_all and three for this call: six in the session.
  EXPECT_EQ(devnet.log(session.id, "explorer").size(), explorer_requests + 3);
}

TEST_F(Fetches, GetAllWithoutTheExplorerStillReadsBalances) {
  devnet.add_fault({{"session", session.id}, {"service", "explorer"}, {"reset", true}});
  testing::internal::CaptureStdout();
  Balances b = engine->get_all();
  const std::string out = testing::internal::GetCapturedStdout();
  expect_funded_balances(b);
  // One line for each of the three failed explorer requests; with the count of "Error: " below,
  // this leaves no room for further lines.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << out;
  size_t lines = 0;
  // The step past each match keeps find from returning the same position for ever.
  for (size_t pos = 0; (pos = out.find("Error: ", pos)) != std::string::npos; ++pos) ++lines;
  EXPECT_EQ(lines, 3u) << out;
  // The printed errors must not contain the value of api_key_h.
  EXPECT_EQ(out.find(session.settings.api_key_h), std::string::npos);
  testing::internal::CaptureStdout();
  // The failed fetch left no rows to hand over, so this call asks the explorer itself, fails too,
  // and returns an empty list after printing its error instead of throwing.
  EXPECT_TRUE(engine->get_history().empty());
  EXPECT_EQ(testing::internal::GetCapturedStdout().substr(0, 7), "Error: ");
}

}  // namespace
}  // namespace corvelle::engine
