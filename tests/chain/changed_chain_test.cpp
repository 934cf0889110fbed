// One wallet folder on chains that change under its journal, each a devnet of the test's own: the local network
// started afresh between two wallet sessions (a new block 0), and a reorg that takes a sender's last transfers
// back out of the chain. Every journal entry belongs to the chain it was signed for: an old chain's bytes are
// neither sent to a new one nor waited for there. Bytes the chain lost that wait above a gap (a nonce below them
// unused) stop nothing where the block their press saw was replaced: the new transfer takes the node's count and
// they go right after it (told first to a user who never saw them go). A head below that block proves nothing (a
// node that lags shows that too): try again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "eth/rpc_client.h"
#include "eth/units.h"
#include "support/devnet_client.h"
#include "support/paths.h"
#include "support/store_files.h"

namespace corvelle::engine {
namespace {

using eth::uint256;
using nlohmann::json;
using Status = TransferResult::Status;

uint256 ether(const std::string& amount) { return eth::parse_units(amount, 18); }

// A wallet folder whose user store holds alice, wallet sessions on it, and the network they talk to.
class ChangedChain : public ::testing::Test {
 protected:
  // Ends the wallet session and the network running now, if any, and starts a fresh network.
  void start_network() {
    wallet.reset();
    net.reset();
    net = std::make_unique<test::OwnDevnet>();
  }

  // A new wallet session on the folder (a restart of the program), alice signed in.
  void sign_in() {
    wallet = std::make_unique<Engine>(net->settings(), folder.path());
    if (!alice_stored) test::store_alice(*wallet, sender);
    alice_stored = true;
    wallet->set_log_username("alice");
    wallet->http_client().set_timeout(std::chrono::minutes(10));
  }

  // One press of Send of `amount` ether to the receiver, whose outcome the form shows (unless `seen` is false: the
  // form went away first, and the caller ends the wallet entry).
  TransferResult press(const std::string& amount, bool seen = true) {
    const TransferIntent intent{receiver.address, amount, "", wallet->current_entry()};
    const TransferResult r = wallet->transfer(intent, wallet->estimate_transfer(intent));
    if (seen) wallet->outcome_shown(r);
    for (const JournalEntry& e : journal()) {
      for (const JournalAttempt& a : e.attempts) signings[a.hash] = {a.intent.amount, e.nonce};
    }
    return r;
  }

  std::vector<JournalEntry> journal() const {
    return journal_from_json(wallet->decrypt_data(test::read_text(folder / std::string(transfer_journal_path))).view());
  }

  eth::RpcClient node() const { return eth::RpcClient(http, (*net)->env("NODE_URL")); }
  uint256 count(const char* block) const {
    return eth::parse_quantity(node().call("eth_getTransactionCount", {sender.address, block}));
  }
  json tx(const std::string& hash) const { return node().call("eth_getTransactionByHash", {hash}); }
  uint256 nonce_of(const std::string& hash) const { return eth::parse_quantity(tx(hash).at("nonce")); }
  // The hash of the block at `number` on the node now ("" when it has none there).
  std::string block_hash(const uint256& number) const {
    const json block = node().call("eth_getBlockByNumber", {eth::to_quantity(number), false});
    return block.is_null() ? "" : block.at("hash").get<std::string>();
  }
  uint256 eth_of(const std::string& address) const {
    return uint256((*net)->balances(address)["eth_wei"].get<std::string>());
  }

  test::TempDir folder;
  net::HttpClient http;
  std::unique_ptr<test::OwnDevnet> net;
  std::unique_ptr<Engine> wallet;
  test::Devnet::Account sender, receiver;
  bool alice_stored = false;
  struct Signing {
    std::string amount;
    uint256 nonce;
  };
  std::map<std::string, Signing> signings;  // every transaction signed, by hash, as the journal held it
};

// Two transfers shown sent on network A, never mined (automine off): valid bytes at nonces 0 and 1, which any
// fresh chain of the same id would take. The network is started afresh (B, then C) and the same sender funded
// there: each press goes at the new chain's count, the chain holds exactly what the presses sent, and the old
// chains' entries stay in the journal as they were.
TEST_F(ChangedChain, ANetworkStartedAfreshNeitherGetsNorWaitsForAnOldChainsTransfers) {
  start_network();
  node().call("evm_setAutomine", {false});
  sender = (*net)->new_account();
  receiver = (*net)->new_account({{"eth", "0"}});
  sign_in();
  std::vector<std::string> chains = {block_hash(0)};
  for (const char* amount : {"0.011", "0.022"}) ASSERT_EQ(press(amount).status, Status::sent) << amount;
  const std::vector<JournalEntry> first = journal();
  ASSERT_EQ(first.size(), 2u) << "both on their way, neither mined";
  for (const JournalEntry& e : first) {
    EXPECT_EQ(e.chain, chains.front());
    EXPECT_FALSE(e.seen_hash.empty());
  }

  for (const char* network : {"B", "C"}) {
    SCOPED_TRACE(network);
    start_network();
    const std::string chain = block_hash(0);
    for (const std::string& earlier : chains) ASSERT_NE(chain, earlier) << "a fresh network, a block 0 of its own";
    (*net)->fund(sender.address, {{"eth", "100"}});
    sign_in();
    const std::vector<JournalEntry> kept = journal();  // as the last session left it
    uint256 paid = 0;
    const std::vector<std::string> amounts = {"0.033", "0.044"};
    for (unsigned i = 0; i < amounts.size(); ++i) {
      ASSERT_EQ(count("pending"), i);
      const TransferResult r = press(amounts[i]);
      ASSERT_EQ(r.status, Status::sent) << amounts[i] << " at the first press";
      EXPECT_EQ(nonce_of(r.hash), i) << "at this chain's count";
      paid += ether(amounts[i]);
      EXPECT_EQ(count("latest"), i + 1) << "no old chain's bytes went here";
      EXPECT_EQ(eth_of(receiver.address), paid);
    }
    std::vector<JournalEntry> elsewhere, here;
    for (JournalEntry& e : journal()) (e.chain == chain ? here : elsewhere).push_back(std::move(e));
    EXPECT_EQ(elsewhere.size(), kept.size());
    for (const JournalEntry& e : kept) {
      EXPECT_EQ(std::count(elsewhere.begin(), elsewhere.end(), e), 1) << "untouched: " << journal_to_json({e});
    }
    EXPECT_FALSE(here.empty());
    chains.push_back(chain);
  }
}

// Earlier history (nonce 0 used), then X at nonce n and Y at n + 1, both mined and shown; Y was signed on top of
// the block that holds X. The chain goes back to before X: both are gone, and only Y is still in the journal (X
// was settled, mined and told, by Y's press). Y's own bytes go again and the node refuses them: nonce too high.
// While the head is below the block Y's press saw, that is what a node that lags shows too: try again, nothing
// signed. Once a new branch has replaced that block, Z goes at n and Y's bytes right after it.
TEST_F(ChangedChain, BytesAReorgLeftAboveAGapWaitForTheNextTransferNeverInItsPlace) {
  start_network();  // automine on
  sender = (*net)->new_account();
  receiver = (*net)->new_account({{"eth", "0"}});
  sign_in();
  ASSERT_EQ(press("0.005").status, Status::sent);
  const uint256 n = count("latest");
  ASSERT_EQ(n, 1);
  const uint256 before = eth_of(receiver.address);
  const json snapshot = node().call("evm_snapshot");
  const TransferResult x = press("0.011");
  const TransferResult y = press("0.022");
  ASSERT_EQ(x.status, Status::sent);
  ASSERT_EQ(y.status, Status::sent);
  ASSERT_EQ(nonce_of(x.hash), n);
  ASSERT_EQ(nonce_of(y.hash), n + 1);
  const json x_tx = tx(x.hash);
  const std::vector<JournalEntry> held = journal();
  ASSERT_EQ(held.size(), 1u);
  const JournalEntry& y_entry = held.front();
  ASSERT_EQ(y_entry.acknowledged, y.hash);
  EXPECT_EQ(y_entry.seen_block, eth::parse_quantity(x_tx.at("blockNumber"))) << "Y was signed on top of X";
  EXPECT_EQ(y_entry.seen_hash, x_tx.at("blockHash").get<std::string>());

  ASSERT_TRUE(node().call("evm_revert", {snapshot}).get<bool>());
  ASSERT_EQ(count("pending"), n);
  ASSERT_TRUE(tx(x.hash).is_null());
  ASSERT_TRUE(tx(y.hash).is_null());

  // The head below the block Y's press saw: what a node that lags shows too. Nothing is signed.
  const std::size_t signed_before = signings.size();
  EXPECT_EQ(press("0.033").status, Status::node_behind);
  EXPECT_EQ(signings.size(), signed_before);
  EXPECT_EQ(count("pending"), n);

  // A new branch past that height: the block Y saw is replaced.
  for (int i = 0; i < 3; ++i) node().call("evm_mine");
  ASSERT_NE(block_hash(y_entry.seen_block), "");
  ASSERT_NE(block_hash(y_entry.seen_block), y_entry.seen_hash);

  const TransferResult z = press("0.033");
  ASSERT_EQ(z.status, Status::sent);
  EXPECT_EQ(nonce_of(z.hash), n) << "at the node's count";
  EXPECT_EQ(count("pending"), n + 2) << "Y's own bytes went right after Z";
  EXPECT_EQ(count("latest"), n + 2);
  EXPECT_FALSE(tx(y.hash).at("blockNumber").is_null());
  EXPECT_EQ(eth_of(receiver.address) - before, ether("0.033") + ether("0.022")) << "X went with the old branch";
  int y_signings = 0;
  for (const auto& [hash, s] : signings) {
    if (s.amount != "0.022") continue;
    ++y_signings;
    EXPECT_EQ(s.nonce, n + 1) << "never signed below its own bytes";
  }
  EXPECT_EQ(y_signings, 1);

  // Everything settled: the next press pays after both, and the journal keeps only it.
  const TransferResult w = press("0.044");
  ASSERT_EQ(w.status, Status::sent);
  EXPECT_EQ(nonce_of(w.hash), n + 2);
  EXPECT_EQ(journal().size(), 1u);
}

// The same reorg, but nobody saw Y's answer: its bytes, waiting above the gap, would go with the next transfer.
// The press says so first and signs nothing; the press after pays at n, and Y goes right after it.
TEST_F(ChangedChain, UntoldBytesAReorgLeftWaitingAreToldBeforeTheyGo) {
  start_network();
  sender = (*net)->new_account();
  receiver = (*net)->new_account({{"eth", "0"}});
  sign_in();
  ASSERT_EQ(press("0.005").status, Status::sent);
  const uint256 n = count("latest");
  const uint256 before = eth_of(receiver.address);
  const json snapshot = node().call("evm_snapshot");
  ASSERT_EQ(press("0.011").status, Status::sent);
  const TransferResult y = press("0.022", false);
  ASSERT_EQ(y.status, Status::sent);
  wallet->end_wallet_entry();  // the log-out that took the form away
  wallet->set_log_username("alice");
  ASSERT_TRUE(node().call("evm_revert", {snapshot}).get<bool>());
  for (int i = 0; i < 3; ++i) node().call("evm_mine");

  const std::size_t signed_before = signings.size();
  const TransferResult told = press("0.033");
  ASSERT_EQ(told.status, Status::earlier_pending);
  ASSERT_TRUE(told.earlier);
  EXPECT_EQ(told.earlier->amount, "0.022");
  EXPECT_EQ(signings.size(), signed_before) << "told before anything else moves";
  EXPECT_EQ(count("pending"), n);

  const TransferResult z = press("0.033");
  ASSERT_EQ(z.status, Status::sent);
  EXPECT_EQ(nonce_of(z.hash), n);
  EXPECT_EQ(count("latest"), n + 2) << "Y's own bytes went right after Z";
  EXPECT_EQ(eth_of(receiver.address) - before, ether("0.033") + ether("0.022"));
}

// A journal written before entries knew their chain, by a build that sent an old chain's bytes on to the next one:
// its entry above the fresh chain's count (nonces below it unused there) stops nothing. The press pays at the
// node's count, and the old bytes go once the nonces below them are used, as that build told the user they went.
TEST_F(ChangedChain, AJournalThatDidNotKnowItsChainStopsNothingOnAFreshOne) {
  start_network();
  sender = (*net)->new_account();
  receiver = (*net)->new_account({{"eth", "0"}});
  sign_in();
  for (const char* amount : {"0.005", "0.011", "0.022"}) ASSERT_EQ(press(amount).status, Status::sent) << amount;
  ASSERT_EQ(count("latest"), 3);
  // Only the last is still held (the others were settled by the presses after them); written as that build did.
  const std::filesystem::path file = folder / std::string(transfer_journal_path);
  json old = json::parse(wallet->decrypt_data(test::read_text(file)).view());
  ASSERT_EQ(old.at("transfers").size(), 1u);
  for (json& t : old.at("transfers")) {
    for (const char* member : {"chain", "seen_block", "seen_hash"}) t.erase(member);
  }
  test::write_text(file, wallet->encrypt_data(old.dump()));

  start_network();
  (*net)->fund(sender.address, {{"eth", "100"}});
  sign_in();
  const uint256 before = eth_of(receiver.address);
  const TransferResult z = press("0.033");
  ASSERT_EQ(z.status, Status::sent);
  EXPECT_EQ(nonce_of(z.hash), 0);
  const TransferResult w = press("0.044");
  ASSERT_EQ(w.status, Status::sent);
  EXPECT_EQ(nonce_of(w.hash), 1);
  EXPECT_EQ(count("latest"), 3) << "the old bytes went right after the nonces below them";
  EXPECT_EQ(eth_of(receiver.address) - before, ether("0.033") + ether("0.044") + ether("0.022"));
}

}  // namespace
}  // namespace corvelle::engine
