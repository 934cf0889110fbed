#pragma once
// The engine's journal of signed transfers on the local chain, past a node proxy that loses replies, lags, lies
// or holds answers: a wallet folder with alice (a fresh funded account) signed in, her presses, and the chain read
// past the proxy.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "eth/rpc_client.h"
#include "support/devnet_client.h"
#include "support/paths.h"

namespace corvelle::engine {

namespace fs = std::filesystem;
using eth::uint256;
using nlohmann::json;
using test::Devnet;
using Status = TransferResult::Status;

// The lost reply of a send that reached the node, and every later node request of the session reset until the
// faults are cleared: the transfer is mined and neither its answer nor a look-up of its hash comes back.
const json kLostWithItsLookup = {{"match", "eth_sendRawTransaction"}, {"drop_reply", true}, {"outage", true}};

// A node that keeps no old blocks: who used a nonce cannot be read from the block that used it.
const json kNoOldBlocks = {
    {"match", "eth_getBlockByNumber"},
    {"rpc_error", {{"eth_getBlockByNumber", {{"code", -32000}, {"message", "missing trie node"}}}}}};

class JournalFixture : public ::testing::Test {
 protected:
  JournalFixture() : direct(http, devnet.env("NODE_URL")) {
    {
      Engine first(session.settings, folder.path());
      test::store_alice(first, sender);
    }
    wallet = open();
  }
  ~JournalFixture() override { devnet.clear(session.id); }

  // An engine on the wallet folder with alice signed in (a new one is a restart of the program).
  std::unique_ptr<Engine> open() const {
    auto e = std::make_unique<Engine>(session.settings, folder.path());
    e->set_log_username("alice");
    return e;
  }

  // One press of Send in the wallet entry open now, whose outcome the form then shows (unseen: a log-out or a
  // closed window took the form away before the answer came).
  TransferResult press(Engine& e, TransferIntent intent, const FeeEstimate& quote, bool seen = true) {
    intent.entry = e.current_entry();
    TransferResult r = e.transfer(intent, quote);
    if (seen) e.outcome_shown(r);
    return r;
  }
  TransferResult press(const TransferIntent& intent, const FeeEstimate& quote, bool seen = true) {
    return press(*wallet, intent, quote, seen);
  }

  void fault(json f) {
    f["session"] = session.id;
    f["service"] = "node";
    devnet.add_fault(f);
  }

  // The chain past the proxy.
  uint256 mined() { return eth::parse_quantity(direct.call("eth_getTransactionCount", {sender.address, "latest"})); }
  json tx(const std::string& hash) { return direct.call("eth_getTransactionByHash", {hash}); }
  uint256 eth_of(const std::string& address) {
    return uint256(devnet.balances(address)["eth_wei"].get<std::string>());
  }
  uint256 usdt_of(const std::string& address) {
    return uint256(devnet.balances(address)["tokens"]["USDT"].get<std::string>());
  }
  uint256 received() { return eth_of(receiver.address) - start; }
  // Raw transactions that reached the proxy for this session.
  int sends() { return devnet.node_calls(session.id); }
  fs::path journal() const { return folder / std::string(transfer_journal_path); }

  // A transfer of `intent` that reached the node and was mined while the press could learn nothing of it.
  void mined_unknown(const TransferIntent& intent, const FeeEstimate& quote) {
    fault(kLostWithItsLookup);
    const TransferResult r = press(intent, quote);
    devnet.clear(session.id);
    ASSERT_EQ(r.status, Status::unknown);
  }

  // The journal as it is on disk now (decrypted with the wallet's key).
  std::vector<JournalEntry> journal_entries() const {
    return journal_from_json(wallet->decrypt_data(test::read_text(journal())).view());
  }

  // Waits until the proxy holds the answer to a request of this session that carries `method` (a `hold` fault).
  void wait_for_held(const std::string& method = "eth_sendRawTransaction") { devnet.wait_for_held(session.id, method); }

  Devnet& devnet = Devnet::instance();
  Devnet::Session session = devnet.new_session();
  Devnet::Account sender = devnet.new_account();
  Devnet::Account receiver = devnet.new_account();
  test::TempDir folder;
  net::HttpClient http;
  eth::RpcClient direct;
  const uint256 start = eth_of(receiver.address);
  std::unique_ptr<Engine> wallet;
  const TransferIntent tenth_eth{receiver.address, "0.1", ""};
  const uint256 tenth = uint256("100000000000000000");
};

}  // namespace corvelle::engine
