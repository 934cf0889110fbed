/*
 * Drives a local test network over HTTP. A Devnet reads its settings from devnet.env, and its
 * requests go through control, which turns a status other than 200 into an exception. The id that
 * new_session returns is passed back to the log, latency, batch and clear calls to name their
 * session. OwnDevnet starts and stops a network in a folder of its own, SignedInEngine stores an
 * account and signs it in, and decode_with_ethers has Node decode a raw transaction.
 */
#include "support/devnet_client.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "engine/settings.h"
#include "engine/user_record.h"

namespace corvelle::test {

using nlohmann::json;

// One client is shared by the whole process and built at the first call. If that throws because no
// network is running, the next call tries again.
Devnet& Devnet::instance() {
  static Devnet devnet(testenv_dir() / "devnet");
  return devnet;
}

Devnet::Devnet(const std::filesystem::path& dir) {
  const auto file = dir / "devnet.env";
  std::ifstream in(file);
  if (!in) throw std::runtime_error("the devnet is not running (no " + file.string() + ")");
  for (std::string line; std::getline(in, line);) {
    // Split at the first '=', so A=b=c gives A the value b=c. A line without one is skipped, and a
    // repeated key keeps its last value.
    const auto eq = line.find('=');
    if (eq != std::string::npos) env_[line.substr(0, eq)] = line.substr(eq + 1);
  }
}

const std::string& Devnet::env(const std::string& key) const {
  auto it = env_.find(key);
  if (it == env_.end()) throw std::runtime_error("devnet.env has no " + key);
  return it->second;
}

json Devnet::control(const std::string& method, const std::string& path, const json& body) {
  const std::string url = env("CONTROL_URL") + path;
  const net::HttpResponse r = method == "GET" ? http_.get(url) : http_.post_json(url, body.dump());
  // Parsed before the status is checked so that the error can quote the reply; a body that is not
  // JSON throws from here instead.
  json reply = json::parse(r.body);
  if (r.status != 200) throw std::runtime_error("devnet control " + path + ": " + reply.dump());
  return reply;
}

Devnet::Session Devnet::new_session() {
  const json s = control("POST", "/__control/session");
  const json& st = s["settings"];
  return Session{s["session"], s["project_id"],
                 engine::Settings{st["api_key"], st["api_key_h"], st["api_key_price"], st["price_api_url"],
                                  st["explorer_api_url"], st["help_page_url"]}};
}

Devnet::Account Devnet::new_account(const json& funding) {
  const json a = control("POST", "/__control/account", funding);
  return Account{a["address"], a["private_key"], a["mnemonic"]};
}

json Devnet::balances(const std::string& address) {
  return control("GET", "/__control/balances?address=" + address);
}

json Devnet::fund(const std::string& address, const json& funding) {
  json body = funding;
  body["address"] = address;
  return control("POST", "/__control/fund", body);
}

void Devnet::add_fault(const json& fault) { control("POST", "/__control/fault", fault); }

void Devnet::set_latency(int ms, const std::string& session) {
  control("POST", "/__control/latency", {{"ms", ms}, {"session", session}});
}

void Devnet::refuse_batches(const std::string& session, const std::string& how) {
  control("POST", "/__control/node/batches", {{"session", session}, {"refuse", how}});
}

void Devnet::clear(const std::string& session) { control("POST", "/__control/clear", {{"session", session}}); }

json Devnet::log(const std::string& session, const std::string& service) {
  std::string path = "/__control/log?session=" + session;
  if (!service.empty()) path += "&service=" + service;
  return control("GET", path)["requests"];
}

int Devnet::node_calls(const std::string& session, const std::string& method) {
  int n = 0;
  for (const json& e : log(session, "node")) {
    if (e.value("rpc_method", "") == method) ++n;
  }
  return n;
}

// Here method may be any part of the recorded name, while node_calls wants the whole name. There
// is no time limit: the loop ends only when a matching held request shows up or log throws.
void Devnet::wait_for_held(const std::string& session, const std::string& method) {
  for (;;) {
    for (const json& e : log(session, "node")) {
      if (e.value("rpc_method", "").find(method) != std::string::npos && e.value("held", false)) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

namespace {

// tools/devnet/start or stop on a folder; a failed start ends the test.
void devnet_tool(const std::string& tool, const std::filesystem::path& dir) {
  // The quotes keep a path with spaces in one piece. The tool's standard output is dropped, but
  // its error output still shows.
  const std::string command =
      "'" + (std::filesystem::path(CORVELLE_SOURCE_DIR) / "tools/devnet" / tool).string() + "' '" + dir.string() + "' >/dev/null";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("tools/devnet/" + tool + " " + dir.string() + " failed");
}

}  // namespace

OwnDevnet::OwnDevnet() {
  // The tool must finish first, as the Devnet constructor reads devnet.env from this folder.
  devnet_tool("start", dir_ / "devnet");
  devnet_ = std::make_unique<Devnet>(dir_ / "devnet");
}

OwnDevnet::~OwnDevnet() {
  // An exception leaving a destructor would end the program, so a failed stop is ignored. dir_ is
  // destroyed only after this body, so its path can still be used here.
  try {
    devnet_tool("stop", dir_ / "devnet");
  } catch (const std::exception&) {
  }
}

engine::Settings OwnDevnet::settings() const { return engine::read_settings(dir_ / "devnet" / "settings.json"); }

void store_alice(engine::Engine& engine, const Devnet::Account& account) {
  engine::UserMap users;
  users.put("alice", engine::UserRecord{"correct horse", account.mnemonic, account.private_key, account.address});
  engine.save_user_data(users);
}

SignedInEngine::SignedInEngine(const engine::Settings& settings, const Devnet::Account& account) {
  engine_ = std::make_unique<engine::Engine>(settings, dir_.path());
  store_alice(*engine_, account);
  // Must be the name under which store_alice saved the record.
  engine_->set_log_username("alice");
}

json decode_with_ethers(const std::string& raw_hex) {
  const std::string modules = std::string(CORVELLE_SOURCE_DIR) + "/tools/devnet/node_modules";
  // The script uses single quotes only, because the command wraps it in double quotes. Big
  // integers are turned into strings, as JSON.stringify cannot write them.
  const std::string script =
      "const { Transaction } = require('ethers');"
      "const tx = Transaction.from(process.argv[1]);"
      "console.log(JSON.stringify({chainId: tx.chainId.toString(), v: tx.signature.networkV.toString(),"
      " from: tx.from, to: tx.to, value: tx.value.toString(), data: tx.data, nonce: String(tx.nonce),"
      " gasLimit: tx.gasLimit.toString(), gasPrice: tx.gasPrice.toString(), type: String(tx.type)}));";
  // raw_hex goes unquoted into a shell command, so other characters are refused, capital digits
  // included: 0xAB throws.
  if (raw_hex.find_first_not_of("0123456789abcdefx") != std::string::npos) {
    throw std::invalid_argument("not a hexadecimal transaction");
  }
  const std::string command = "NODE_PATH='" + modules + "' node -e \"" + script + "\" " + raw_hex;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run node");
  std::string out;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  if (::pclose(pipe) != 0) throw std::runtime_error("ethers could not decode the transaction: " + out);
  return json::parse(out);
}

}  // namespace corvelle::test
