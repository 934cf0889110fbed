// A node that drops a transfer it acknowledged while it keeps a later one of the same sender, queued behind the
// gap (a devnet of the test's own with automine off). The next press tells the dropped transfer never went and
// signs nothing; the press after it takes the dropped nonce, so the gap closes and both transfers are mined.
#include <gtest/gtest.h>

#include <chrono>

#include "engine/engine.h"
#include "eth/rpc_client.h"
#include "support/devnet_client.h"
#include "support/paths.h"

namespace corvelle::engine {
namespace {

using eth::uint256;
using nlohmann::json;
using Status = TransferResult::Status;

TEST(DroppedTransfer, ThePressAfterTheNeverWentMessageTakesTheDroppedNonceAndIsMined) {
  test::OwnDevnet own;
  const test::Devnet::Account sender = own->new_account(), receiver = own->new_account({{"eth", "0"}});
  net::HttpClient http;
  const eth::RpcClient node(http, own->env("NODE_URL"));
  test::TempDir folder;
  Engine wallet(own.settings(), folder.path());
  test::store_alice(wallet, sender);
  wallet.set_log_username("alice");
  wallet.http_client().set_timeout(std::chrono::minutes(10));
  const auto press = [&](const std::string& amount) {
    const TransferIntent intent{receiver.address, amount, "", wallet.current_entry()};
    const TransferResult r = wallet.transfer(intent, wallet.estimate_transfer(intent));
    wallet.outcome_shown(r);  // the form showed it
    return r;
  };
  const auto nonce_of = [&](const std::string& hash) { return eth::parse_quantity(node.call("eth_getTransactionByHash", {hash})["nonce"]); };
  const auto count = [&](const char* block) {
    return eth::parse_quantity(node.call("eth_getTransactionCount", {sender.address, block}));
  };

  node.call("evm_setAutomine", {false});
  const TransferResult dropped = press("0.1");
  ASSERT_EQ(dropped.status, Status::sent);
  const TransferResult queued = press("0.2");
  ASSERT_EQ(queued.status, Status::sent);
  ASSERT_EQ(nonce_of(queued.hash), 1);
  ASSERT_TRUE(node.call("hardhat_dropTransaction", {dropped.hash}).get<bool>());

  const TransferResult told = press("0.3");
  EXPECT_EQ(told.status, Status::never_went);
  ASSERT_TRUE(told.earlier);
  EXPECT_EQ(told.earlier->amount, "0.1");
  EXPECT_EQ(count("pending"), 0) << "the press that told it signed nothing";

  const TransferResult paid = press("0.3");
  ASSERT_EQ(paid.status, Status::sent);
  EXPECT_EQ(nonce_of(paid.hash), 0) << "the dropped nonce, below the queued transfer";
  node.call("evm_mine");
  node.call("evm_mine");
  EXPECT_EQ(count("latest"), 2);
  EXPECT_EQ(uint256(own->balances(receiver.address)["eth_wei"].get<std::string>()),
            uint256("500000000000000000"));
}

}  // namespace
}  // namespace corvelle::engine
