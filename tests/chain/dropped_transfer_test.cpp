// A transfer the node acknowledged and then dropped while it keeps a later one of the same sender, queued behind
// the gap (a devnet of the test's own with automine off). A node that cannot show a transaction proves nothing
// about it: any node that kept the signed bytes may broadcast them again. So the next press broadcasts the dropped
// transfer's own bytes again, which fills the gap, signs nothing in its place and pays after both. Then every
// transaction the program ever signed is broadcast again: the chain holds exactly what the sent pages told the
// user went. (Both dropped, through the forms: transfer_form_faults_test.cpp.)
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "eth/rpc_client.h"
#include "eth/units.h"
#include "support/devnet_client.h"
#include "support/paths.h"
#include "support/signed_transfers.h"

namespace corvelle::engine {
namespace {

using eth::uint256;
using nlohmann::json;
using Status = TransferResult::Status;

TEST(DroppedTransfer, GoesAgainWithItsOwnBytesAndTheQueuedOneAfterIt) {
  test::OwnDevnet own;
  net::HttpClient http;
  const eth::RpcClient node(http, own->env("NODE_URL"));
  node.call("evm_setAutomine", {false});
  const test::Devnet::Account sender = own->new_account(), receiver = own->new_account({{"eth", "0"}});
  test::TempDir folder;
  Engine wallet(own.settings(), folder.path());
  test::store_alice(wallet, sender);
  wallet.set_log_username("alice");
  wallet.http_client().set_timeout(std::chrono::minutes(10));
  std::set<std::string> signed_raws;  // every transaction the program signed
  uint256 told_went = 0;  // wei the sent pages said went
  const auto press = [&](const std::string& amount) {
    const TransferIntent intent{receiver.address, amount, "", wallet.current_entry()};
    const TransferResult r = wallet.transfer(intent, wallet.estimate_transfer(intent));
    wallet.outcome_shown(r);  // the form showed it
    test::collect_signed(wallet, folder.path(), signed_raws);
    if (r.status == Status::sent) told_went += eth::parse_units(amount, 18);
    return r;
  };
  const auto count = [&](const char* block) {
    return eth::parse_quantity(node.call("eth_getTransactionCount", {sender.address, block}));
  };

  std::vector<std::string> hashes;
  const std::vector<std::string> amounts = {"0.0111", "0.0222"};
  for (const std::string& amount : amounts) {
    const TransferResult r = press(amount);
    ASSERT_EQ(r.status, Status::sent);
    hashes.push_back(r.hash);
  }
  ASSERT_TRUE(node.call("hardhat_dropTransaction", {hashes[0]}).get<bool>());

  const TransferResult again = press(amounts.back());
  ASSERT_EQ(again.status, Status::sent) << "a new payment: the user saw the others sent";
  EXPECT_EQ(eth::parse_quantity(node.call("eth_getTransactionByHash", {again.hash})["nonce"]), amounts.size())
      << "after both, never in the dropped one's place";
  EXPECT_EQ(count("pending"), amounts.size() + 1) << "the dropped one is back in the pool, the gap filled";

  test::broadcast_again(node, signed_raws, true);
  EXPECT_EQ(count("latest"), amounts.size() + 1);
  EXPECT_EQ(uint256(own->balances(receiver.address)["eth_wei"].get<std::string>()), told_went);
}

}  // namespace
}  // namespace corvelle::engine
