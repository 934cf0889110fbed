// Transfers only pending in a node's pool (a devnet of the test's own with automine off, reached through its
// faultable proxy): "went" is said only of what is in a block, and a press never signs a transfer below an earlier
// signing of itself that may still be mined. Each test ends by broadcasting every transaction the program ever
// signed and mining them: the receiver holds exactly what was pressed, once.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

#include "engine/engine.h"
#include "eth/account.h"
#include "eth/address.h"
#include "eth/hex.h"
#include "eth/rpc_client.h"
#include "eth/transaction.h"
#include "eth/units.h"
#include "support/devnet_client.h"
#include "support/paths.h"
#include "support/signed_transfers.h"

namespace corvelle::engine {
namespace {

using eth::uint256;
using nlohmann::json;
using Status = TransferResult::Status;

class TransferPending : public ::testing::Test {
 protected:
  TransferPending() : node(http, own->env("NODE_URL")) {
    test::store_alice(wallet, sender);
    wallet.set_log_username("alice");
    // Held or dropped answers end when the test says, never at a client's time-out.
    wallet.http_client().set_timeout(std::chrono::minutes(10));
    quote = wallet.estimate_transfer({receiver.address, "0.1", "", wallet.current_entry()});
    node.call("evm_setAutomine", {false});
  }

  TransferResult press(const std::string& amount) {
    const TransferIntent intent{receiver.address, amount, "", wallet.current_entry()};
    const TransferResult r = wallet.transfer(intent, quote);
    wallet.outcome_shown(r);
    test::collect_signed(wallet, folder.path(), signed_raws);
    return r;
  }
  std::vector<JournalEntry> journal() {
    const auto text = test::read_text(folder / std::string(transfer_journal_path));
    return journal_from_json(wallet.decrypt_data(text).view());
  }
  void fault(json f) {
    f["session"] = session.id;
    f["service"] = "node";
    own->add_fault(f);
  }
  uint256 count(const char* block) {
    return eth::parse_quantity(node.call("eth_getTransactionCount", {sender.address, block}));
  }
  int sends() { return own->node_calls(session.id); }
  uint256 received() { return uint256(own->balances(receiver.address)["eth_wei"].get<std::string>()); }
  // Every transaction the program signed goes to the node again, and whatever can be mined is.
  void broadcast_everything_signed() { test::broadcast_again(node, signed_raws, true); }

  test::OwnDevnet own;
  net::HttpClient http;
  eth::RpcClient node;
  test::Devnet::Account sender = own->new_account();
  test::Devnet::Account receiver = own->new_account({{"eth", "0"}});
  test::Devnet::Session session = own->new_session();
  test::TempDir folder;
  Engine wallet{session.settings, folder.path()};
  FeeEstimate quote;
  std::set<std::string> signed_raws;
  const uint256 tenth = eth::parse_units("0.1", 18);
};

// Another wallet of the same key holds nonce n in the pool; a press of 0.1 ETH is signed at n+1 and its answer is
// lost. The pool drops the other wallet's transaction, so the node's counts fall back to n, and its look-ups
// cannot show the 0.1. Pressing 0.1 again must not sign it at n: once n is used, the first 0.1 could go too. The
// press signs nothing and says try again; a different transfer may fill n, and the 0.1 then goes once.
TEST_F(TransferPending, APressNeverSignsBelowItsOwnTransferOfUnknownOutcome) {
  const uint256 n = count("latest");
  eth::LegacyTransaction elsewhere;
  elsewhere.chain_id = 1;
  elsewhere.nonce = n;
  elsewhere.gas_price = quote.gas_price;
  elsewhere.gas = 21000;
  elsewhere.to = eth::parse_address(own->new_account().address);
  elsewhere.value = 1;
  const crypto::PrivateKey key = eth::private_key_from_text(sender.private_key);
  const eth::SignedTransaction other = eth::sign_transaction(elsewhere, key.span());
  node.call("eth_sendRawTransaction", {eth::to_hex_prefixed(other.raw)});

  fault({{"match", "eth_sendRawTransaction"}, {"drop_reply", true}, {"outage", true}});
  ASSERT_EQ(press("0.1").status, Status::unknown);
  own->clear(session.id);
  ASSERT_EQ(journal().size(), 1u);
  ASSERT_EQ(journal().at(0).nonce, n + 1);

  ASSERT_TRUE(node.call("hardhat_dropTransaction", {eth::to_hex_prefixed(other.hash)}).get<bool>());
  ASSERT_EQ(count("pending"), n) << "the node's counts fell below the lost transfer";
  fault({{"rpc_result", {{"eth_getTransactionByHash", nullptr}}}});
  const int sends_before = sends();
  EXPECT_EQ(press("0.1").status, Status::node_behind);
  EXPECT_EQ(sends(), sends_before) << "nothing signed below its own transfer";
  ASSERT_EQ(journal().size(), 1u);
  EXPECT_EQ(journal().at(0).attempts.size(), 1u);
  own->clear(session.id);

  // Another transfer may take n: the node shows the 0.1 on its way first, then the press pays below it.
  const TransferResult pending = press("0.2");
  ASSERT_EQ(pending.status, Status::earlier_pending);
  ASSERT_TRUE(pending.earlier);
  EXPECT_EQ(pending.earlier->amount, "0.1");
  const TransferResult paid = press("0.2");
  ASSERT_EQ(paid.status, Status::sent);
  EXPECT_EQ(eth::parse_quantity(node.call("eth_getTransactionByHash", {paid.hash})["nonce"]), n);

  broadcast_everything_signed();
  EXPECT_EQ(count("latest"), n + 2);
  EXPECT_EQ(received(), tenth * 3) << "0.1 and 0.2, each once";
}

// 0.1 ETH's answer is lost while the node holds it at nonce n; a backend that cannot see it takes 0.2 at n (the sent
// page). While both are only pending, no press says which went: it says try again. Once the 0.1 is in a block, the
// press says so ("0.1 ETH ... went, not 0.2 ETH"), and the next pays.
TEST_F(TransferPending, WentIsSaidOnlyOfWhatIsInABlock) {
  const uint256 n = count("latest");
  fault({{"match", "eth_sendRawTransaction"}, {"drop_reply", true}, {"outage", true}});
  ASSERT_EQ(press("0.1").status, Status::unknown);
  own->clear(session.id);

  fault({{"rpc_result", {{"eth_getTransactionByHash", nullptr}}},
         {"rpc_answer", {{"eth_sendRawTransaction", "0x" + std::string(64, 'e')}}}});
  const TransferResult told = press("0.2");
  ASSERT_EQ(told.status, Status::sent);
  own->clear(session.id);
  ASSERT_EQ(journal().size(), 1u);
  ASSERT_EQ(journal().at(0).nonce, n) << "replaced at its nonce";

  const int sends_before = sends();
  EXPECT_EQ(press("0.3").status, Status::node_behind) << "both only pending";
  EXPECT_EQ(sends(), sends_before);

  node.call("evm_mine");
  const TransferResult went = press("0.3");
  ASSERT_EQ(went.status, Status::went_instead);
  ASSERT_TRUE(went.earlier && went.told_went);
  EXPECT_EQ(went.earlier->amount, "0.1");
  EXPECT_EQ(went.told_went->amount, "0.2");
  EXPECT_EQ(sends(), sends_before);

  const TransferResult paid = press("0.3");
  ASSERT_EQ(paid.status, Status::sent);
  EXPECT_EQ(eth::parse_quantity(node.call("eth_getTransactionByHash", {paid.hash})["nonce"]), n + 1);

  broadcast_everything_signed();
  EXPECT_EQ(count("latest"), n + 2);
  EXPECT_EQ(received(), tenth * 4) << "0.1 and 0.3; the 0.2 never went";
}

}  // namespace
}  // namespace corvelle::engine
