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
  // Another wallet's transaction at `n` and 0.0188 ETH pressed above it (the sent page), then both dropped from the
  // pool and three blocks mined: a gap at n that none of the wallet's transfers holds.
  eth::SignedTransaction leave_gap(const uint256& n) {
    const eth::SignedTransaction other = test::another_wallets_transaction(node, sender.private_key, n);
    node.call("eth_sendRawTransaction", {eth::to_hex_prefixed(other.raw)});
    const TransferResult above = press("0.0188");
    EXPECT_EQ(above.status, Status::sent);
    EXPECT_EQ(eth::parse_quantity(node.call("eth_getTransactionByHash", {above.hash})["nonce"]), n + 1);
    for (const std::string& hash : {eth::to_hex_prefixed(other.hash), above.hash}) {
      EXPECT_TRUE(node.call("hardhat_dropTransaction", {hash}).get<bool>());
    }
    for (int i = 0; i < 3; ++i) node.call("evm_mine");
    EXPECT_EQ(count("pending"), n);
    return other;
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
  const eth::SignedTransaction other = test::another_wallets_transaction(node, sender.private_key, n);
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

// 0.1 ETH's answer is lost while a pool holds it at n; 0.2 replaces it there and is shown sent, but the backend
// that answered loses it. A press then sees the 0.1 pending (try again); once the pool drops the 0.1 too, what
// goes again is the 0.2 the user was told went, never the 0.1.
TEST_F(TransferPending, WhatGoesAgainIsTheTransferTheUserWasToldWent) {
  const uint256 n = count("latest");
  fault({{"match", "eth_sendRawTransaction"}, {"drop_reply", true}, {"outage", true}});
  const TransferResult lost = press("0.1");
  ASSERT_EQ(lost.status, Status::unknown);
  own->clear(session.id);
  fault({{"rpc_result", {{"eth_getTransactionByHash", nullptr}}},
         {"rpc_answer", {{"eth_sendRawTransaction", "0x" + std::string(64, 'e')}}}});
  ASSERT_EQ(press("0.2").status, Status::sent);
  own->clear(session.id);
  ASSERT_EQ(press("0.3").status, Status::node_behind) << "the 0.1 pending in place of the 0.2 told";
  const std::vector<JournalAttempt> attempts = journal().at(0).attempts;
  ASSERT_EQ(attempts.size(), 2u);
  ASSERT_TRUE(node.call("hardhat_dropTransaction", {attempts.at(0).hash}).get<bool>());

  const TransferResult paid = press("0.3");
  ASSERT_EQ(paid.status, Status::sent);
  EXPECT_TRUE(node.call("eth_getTransactionByHash", {attempts.at(0).hash}).is_null()) << "the 0.1 stays dropped";
  EXPECT_FALSE(node.call("eth_getTransactionByHash", {attempts.at(1).hash}).is_null()) << "the 0.2 went again";
  node.call("evm_mine");
  EXPECT_EQ(received(), tenth * 5) << "the 0.2 and the 0.3";
  broadcast_everything_signed();
  EXPECT_EQ(count("latest"), n + 2);
  EXPECT_EQ(received(), tenth * 5) << "whatever a peer broadcasts again";
}

// Another wallet of the same key holds nonce n in the pool when 0.0188 ETH is pressed: it goes at n+1 (the sent
// page). The pool then drops both and the chain goes on three blocks (set up by leave_gap, which returns the
// other wallet's transaction). Nonce n is free and none of the wallet's transfers holds it: the next press fills
// it, whatever its amount, and the 0.0188's own bytes go right after it.
TEST_F(TransferPending, AGapLeftByAnotherWalletIsFilledByTheNextPress) {
  const uint256 n = count("latest");
  const eth::SignedTransaction other = leave_gap(n);
  // Mining on again: the node now refuses bytes above a free nonce ("nonce too high") rather than queueing them.
  node.call("evm_setAutomine", {true});

  const TransferResult paid = press("0.05");
  ASSERT_EQ(paid.status, Status::sent) << "a gap the wallet did not make stops no press";
  EXPECT_EQ(eth::parse_quantity(node.call("eth_getTransactionByHash", {paid.hash})["nonce"]), n);
  EXPECT_EQ(count("latest"), n + 2) << "the waiting 0.0188 went right after the press that filled the gap";

  // A peer broadcasts every byte again, the other wallet's too: nothing more can go.
  signed_raws.insert(eth::to_hex_prefixed(other.raw));
  broadcast_everything_signed();
  EXPECT_EQ(count("latest"), n + 2);
  EXPECT_EQ(received(), eth::parse_units("0.0688", 18)) << "0.05 and the 0.0188 the window told of, each once";
}

// The same gap filled by 0.05 on a node that queues (mining still paused), after which the other wallet's
// transaction turns up at n in its place: the press after it is told the 0.05 never went, and the 0.0188 went once.
TEST_F(TransferPending, AnOutsideTransactionTurningUpInAFilledGapIsTold) {
  const uint256 n = count("latest");
  const eth::SignedTransaction other = leave_gap(n);
  const TransferResult filled = press("0.05");
  ASSERT_EQ(filled.status, Status::sent);
  ASSERT_TRUE(node.call("hardhat_dropTransaction", {filled.hash}).get<bool>());
  node.call("eth_sendRawTransaction", {eth::to_hex_prefixed(other.raw)});
  node.call("evm_mine");
  ASSERT_EQ(count("latest"), n + 2) << "the other wallet's transaction and the 0.0188";

  const TransferResult told = press("0.07");
  ASSERT_EQ(told.status, Status::never_went);
  ASSERT_TRUE(told.earlier);
  EXPECT_EQ(told.earlier->amount, "0.05");
  ASSERT_EQ(press("0.07").status, Status::sent);
  broadcast_everything_signed();
  EXPECT_EQ(count("latest"), n + 3);
  EXPECT_EQ(received(), eth::parse_units("0.0888", 18)) << "the 0.0188 and the 0.07, each once; the 0.05 never";
}

}  // namespace
}  // namespace corvelle::engine
