#pragma once
// What the chain tests need of the local development network: its facts (devnet.env), its control
// API (sessions with their own keys, funded accounts, faults, latency, the request log), an engine
// signed in as a funded account, and an independent decoder of raw transactions (ethers in node).
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "net/http_client.h"
#include "support/paths.h"

namespace corvelle::test {

class Devnet {
 public:
  // The devnet the test run started (testenv/devnet/devnet.env).
  static Devnet& instance();
  // A devnet started in `dir` (its devnet.env).
  explicit Devnet(const std::filesystem::path& dir);

  const std::string& env(const std::string& key) const;

  struct Session {
    std::string id;
    std::string project_id;
    engine::Settings settings;  // every service reached through this session's keys
  };
  // A session of its own: its requests, faults and latency are seen by no other test.
  Session new_session();

  struct Account {
    std::string address;
    std::string private_key;
    std::string mnemonic;
  };
  // A fresh wallet holding 100 ether and 1000 of every token (or `funding`, as the control API takes it).
  Account new_account(const nlohmann::json& funding = nlohmann::json::object());
  // Balances in base units: {"eth_wei": "...", "tokens": {"USDT": "...", ...}}.
  nlohmann::json balances(const std::string& address);
  // Sets (not adds) the balances of any address, `funding` as the control API takes it ({"eth": "1", "tokens":
  // {"USDT": "5"}}, whole units); answers its balances as balances() does.
  nlohmann::json fund(const std::string& address, const nlohmann::json& funding);

  // Control of the stand-ins. A fault takes the control API's fields (session, service, kind,
  // match, status, body, json, content_type, delay_ms, reset, times) and the node proxy's (gas_price,
  // drop_reply, outage, rpc_result, rpc_error, rpc_answer, count_lag, behind, hold; see tools/devnet/README.md).
  void add_fault(const nlohmann::json& fault);
  void set_latency(int ms, const std::string& session);
  // The node proxy refuses this session's JSON-RPC batches `how` ("error", "list" or "status"; see
  // tools/devnet/README.md); single calls pass. Ended by clear().
  void refuse_batches(const std::string& session, const std::string& how);
  void clear(const std::string& session);
  // Requests of one session as the stand-ins logged them, oldest first.
  nlohmann::json log(const std::string& session, const std::string& service = "");
  // Single calls of `method` the node proxy took from the session (raw transactions: the transfers that left).
  int node_calls(const std::string& session, const std::string& method = "eth_sendRawTransaction");
  // Waits until the proxy holds the answer to a node request of the session that carries `method` (a `hold`
  // fault): the node has answered it and a clear now lets that answer go.
  void wait_for_held(const std::string& session, const std::string& method = "eth_sendRawTransaction");

 private:
  nlohmann::json control(const std::string& method, const std::string& path,
                         const nlohmann::json& body = nlohmann::json::object());

  std::map<std::string, std::string> env_;
  net::HttpClient http_;
};

// A devnet of a test's own, started in a fresh folder and stopped with the object: for a test that changes
// the chain itself (automine off, transactions dropped from the pool), which no other test may see.
class OwnDevnet {
 public:
  OwnDevnet();
  ~OwnDevnet();
  OwnDevnet(const OwnDevnet&) = delete;
  OwnDevnet& operator=(const OwnDevnet&) = delete;
  Devnet& operator*() { return *devnet_; }
  Devnet* operator->() { return devnet_.get(); }
  // Its settings file: the node reached directly, no proxy.
  engine::Settings settings() const;

 private:
  TempDir dir_;
  std::unique_ptr<Devnet> devnet_;
};

// Stores `account` as user "alice" (password "correct horse") in the engine's user store.
void store_alice(engine::Engine& engine, const Devnet::Account& account);

// An engine in a fresh folder whose user store holds `account` as user "alice", signed in.
class SignedInEngine {
 public:
  SignedInEngine(const engine::Settings& settings, const Devnet::Account& account);
  engine::Engine& operator*() { return *engine_; }
  engine::Engine* operator->() { return engine_.get(); }

 private:
  TempDir dir_;
  std::unique_ptr<engine::Engine> engine_;
};

// A raw signed transaction read by ethers: {"chainId", "v", "from", "to", "value", "data", "nonce",
// "gasLimit", "gasPrice", "type"} with numbers as decimal texts.
nlohmann::json decode_with_ethers(const std::string& raw_hex);

}  // namespace corvelle::test
