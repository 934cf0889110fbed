// The connectivity test and balance reads against the local chain and the node stand-in's faults.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "eth/address.h"
#include "support/devnet_client.h"

namespace corvelle::engine {
namespace {

using namespace std::chrono_literals;
using eth::uint256;
using nlohmann::json;
using test::Devnet;

// Gives each test its own session on the shared devnet. Faults and the node log are selected by
// session id, which keeps one test's failures and call counts apart from another's. The devnet
// member must stay declared before session, which is initialised from it.
class Online : public ::testing::Test {
 protected:
  Devnet& devnet = Devnet::instance();
  Devnet::Session session = devnet.new_session();
};

TEST_F(Online, IsConnectedAnswersFalseForEveryKindOfFailure) {
  const Devnet::Account account = devnet.new_account();
  {
    // A healthy connection is proved first, so a false answer below comes from the fault and not
    // from the set-up.
    test::SignedInEngine engine(session.settings, account);
    EXPECT_TRUE(engine->is_connected());
  }
  // The failures lie at different levels: a JSON-RPC error, unusable bodies under status 200, HTTP
  // error statuses, a reset connection and a late reply. The 503 entry carries a well-formed
  // result, so only its status can make it fail.
  const struct {
    const char* name;
    json fault;
  } faults[] = {
      {"error reply", {{"json", {{"jsonrpc", "2.0"}, {"id", 1}, {"error", {{"code", -32603}, {"message", "down"}}}}}}},
      {"html", {{"status", 200}, {"body", "<html>maintenance</html>"}, {"content_type", "text/html"}}},
      {"truncated", {{"status", 200}, {"body", R"({"jsonrpc":"2.0","id":1,"resu)"}}},
      {"status 401", {{"status", 401}, {"body", "invalid project id"}}},
      {"status 503", {{"status", 503}, {"json", {{"jsonrpc", "2.0"}, {"id", 1}, {"result", "x"}}}}},
      {"reset", {{"reset", true}}},
      {"slower than the time-out", {{"delay_ms", 600000}}},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.name);
    json fault = f.fault;
    fault["session"] = session.id;
    fault["service"] = "node";
    devnet.add_fault(fault);
    // A new engine for each fault keeps anything learned from an earlier reply out of the check.
    test::SignedInEngine engine(session.settings, account);
    engine->http_client().set_timeout(2s);  // the slow fault never answers in time
    EXPECT_FALSE(engine->is_connected());
    devnet.clear(session.id);
  }
  // A project identifier the provider does not know.
  Settings unknown = session.settings;
  unknown.api_key = unknown.api_key.substr(0, unknown.api_key.size() - 32) + std::string(32, '0');
  EXPECT_FALSE(test::SignedInEngine(unknown, account)->is_connected());
}

TEST_F(Online, BalancesAreExact) {
  // One wei above 1 ether is 1000000000000000001 wei, more digits than a double can hold, so
  // rounding anywhere on the way would lose the final 1.
  const Devnet::Account rich = devnet.new_account(
      {{"eth", "1.000000000000000001"}, {"tokens", {{"USDT", "1.5"}, {"WBTC", "0.00000001"}, {"SHIB", "123.25"}}}});
  const Devnet::Account empty = devnet.new_account({{"eth", "0"}, {"tokens", json::object()}});
  test::SignedInEngine engine(session.settings, rich);
  const EtherBalance ether = engine->get_balance();
  EXPECT_EQ(ether.wei, uint256("1000000000000000001"));
  EXPECT_EQ(ether.text(), "1.000000000000000001");

  const TokenBalance usdt = engine->get_balance_erc20(devnet.env("TOKEN_USDT"));
  EXPECT_TRUE(usdt.read);
  // 1.5 at 6 decimals is 1500000 units. Since 1.5 has an exact binary form, whole() can be
  // compared for equality.
  EXPECT_EQ(usdt.units, 1500000);
  EXPECT_EQ(usdt.decimals, 6u);
  EXPECT_EQ(usdt.whole(), 1.5);
  const TokenBalance wbtc = engine->get_balance_erc20(devnet.env("TOKEN_WBTC"));
  // 0.00000001 at 8 decimals is a single unit, the smallest amount this token can hold.
  EXPECT_EQ(wbtc.units, 1);
  EXPECT_EQ(wbtc.decimals, 8u);
  // Any form check_address accepts, checksummed or not.
  const TokenBalance shib = engine->get_balance_erc20(eth::to_checksum(devnet.env("TOKEN_SHIB")));
  // 123.25 at 18 decimals is about 1.2 * 10^20 units, past the 64-bit range, hence the value built
  // from a string.
  EXPECT_EQ(shib.units, uint256("123250000000000000000"));
  EXPECT_EQ(shib.decimals, 18u);

  // A contract address without a token behind it: not read, shown as 0.
  const TokenBalance none = engine->get_balance_erc20(empty.address);
  EXPECT_FALSE(none.read);
  EXPECT_EQ(none.whole(), 0.0);
  EXPECT_THROW(engine->get_balance_erc20("not an address"), std::invalid_argument);

  test::SignedInEngine nothing(session.settings, empty);
  EXPECT_EQ(nothing->get_balance().wei, 0);
  EXPECT_EQ(nothing->get_balance().text(), "0");
  const TokenBalance zero = nothing->get_balance_erc20(devnet.env("TOKEN_USDC"));
  // A real zero balance has read set, which tells it apart from the unread one above that also
  // shows 0.
  EXPECT_TRUE(zero.read);
  EXPECT_EQ(zero.units, 0);
}

TEST_F(Online, DecimalsAreAskedOncePerContract) {
  test::SignedInEngine engine(session.settings, devnet.new_account());
  for (const std::string id : {"LINK", "TUSD", "UNI", "USDC", "SHIB", "WBTC", "USDT", "USDT2"}) {
    EXPECT_EQ(engine->get_decimals(devnet.env("TOKEN_" + id)), std::stoul(devnet.env("TOKEN_" + id + "_DECIMALS")));
  }
  // The loop has already asked for USDC, so neither spelling of its address may add a call to the
  // log: the remembered decimals must be found whatever the letter case.
  const auto calls_before = devnet.log(session.id, "node").size();
  engine->get_decimals(devnet.env("TOKEN_USDC"));
  engine->get_decimals(eth::to_checksum(devnet.env("TOKEN_USDC")));
  EXPECT_EQ(devnet.log(session.id, "node").size(), calls_before);
}

TEST_F(Online, NodeFailuresReachTheCallerWhereTheyShould) {
  test::SignedInEngine engine(session.settings, devnet.new_account());
  const std::string usdc = devnet.env("TOKEN_USDC");
  engine->get_decimals(usdc);  // known from here on
  devnet.add_fault({{"session", session.id}, {"service", "node"}, {"reset", true}});
  // Under the same reset the two reads differ: the ether balance throws, while the token balance
  // returns with read false.
  EXPECT_THROW(engine->get_balance(), net::TransportError);
  EXPECT_FALSE(engine->get_balance_erc20(usdc).read);
  // An unknown contract's decimals cannot be read: the estimate fails with that, not with (0, 0).
  EXPECT_THROW(engine->send_erc20_estimated_gas(devnet.env("ACCOUNT_1_ADDRESS"), "1", devnet.env("TOKEN_UNI")),
               net::TransportError);
  // The reset fault matches every node call of this session, so it is cleared before the narrower
  // one is added.
  devnet.clear(session.id);
  devnet.add_fault({{"session", session.id}, {"service", "node"}, {"match", "eth_estimateGas"}, {"status", 500},
                    {"body", "oops"}});
  // USDC's decimals are already known, and only eth_estimateGas fails now. The token estimate
  // reports that through ok, while the ether estimate throws.
  EXPECT_FALSE(engine->send_erc20_estimated_gas(devnet.env("ACCOUNT_1_ADDRESS"), "1", usdc).ok);
  EXPECT_THROW(engine->send_eth_etimated_gas(devnet.env("ACCOUNT_1_ADDRESS"), "1"), eth::RpcHttpError);
}

}  // namespace
}  // namespace corvelle::engine
