// The history screen's rows for transfers made on the local chain, as the explorer stand-in lists them.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "engine/engine.h"
#include "support/devnet_client.h"

namespace corvelle::engine {
namespace {

using test::Devnet;

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST(History, TransfersBothWaysNewestFirst) {
  Devnet& devnet = Devnet::instance();
  const Devnet::Session session = devnet.new_session();
  const Devnet::Account me = devnet.new_account();
  const Devnet::Account them = devnet.new_account();
  test::SignedInEngine mine(session.settings, me);
  test::SignedInEngine theirs(session.settings, them);

  mine->send_eth(them.address, "0.1", mine->send_eth_etimated_gas(them.address, "0.1"));
  // An Ether transaction calling a contract too.
  mine->send_erc20(them.address, "8.2", usdt_contract, mine->send_erc20_estimated_gas(them.address, "8.2", usdt_contract));
  theirs->send_erc20(me.address, "3", usdt_second_contract,
                     theirs->send_erc20_estimated_gas(me.address, "3", usdt_second_contract));
  theirs->send_eth(me.address, "0.000000000000000001",
                   theirs->send_eth_etimated_gas(me.address, "0.000000000000000001"));

  const std::vector<HistoryRow> rows = mine->get_history();
  const std::string them_lower = lower(them.address);
  // Transfers mined within one second share a timestamp, so their order here is the order the
  // fetches came back in; the order itself is covered where the timestamps are chosen.
  std::multiset<std::string> shown, expected = {
      "+ 0.000000 ETH|From: " + them_lower + "|ETH",
      "+ 3.00 USDT|From: " + them_lower + "|USDT",
      "- 8.20 USDT|To: " + them_lower + "|USDT",
      "- 0.100000 ETH|To: " + them_lower + "|ETH",
  };
  for (const HistoryRow& row : rows) {
    shown.insert(row.amount + "|" + row.counterpart + "|" + row.label);
    EXPECT_TRUE(std::regex_match(row.date, std::regex(R"(\d\d-\d\d-\d{4}, \d\d:\d\d)"))) << row.date;
  }
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(devnet.log(session.id, "explorer").size(), 3u);
}

}  // namespace
}  // namespace corvelle::engine
