#include <mutex>

#include "engine/engine.h"
#include "engine/store_json.h"
#include "eth/address.h"
#include "net/fetch_pool.h"

namespace corvelle::engine {
namespace {

// The connectivity test, the chain id, the Ether balance, three history requests and the token balances.
const std::size_t kWaveTasks = 1 + 1 + 1 + 1 + history_tokens.size() + balance_tokens.size();

}  // namespace

bool WalletEntryReads::on_mainnet() const { return chain_id.ok() && chain_id.get() == mainnet; }

Answer<Balances> WalletEntryReads::balances() const {
  Answer<Balances> a;
  if (!tokens.ok()) {
    a.fail(tokens.failure());
  } else if (!ether.ok()) {
    a.fail(ether.failure());
  } else {
    a.set(Balances{tokens.get(), ether.get()});
  }
  return a;
}

Answer<TokenBalance> WalletEntryReads::token(const std::string& contract) const {
  Answer<TokenBalance> a;
  if (!tokens.ok()) {
    a.fail(tokens.failure());
    return a;
  }
  for (std::size_t i = 0; i < balance_tokens.size(); ++i) {
    if (balance_tokens[i] == contract) a.set(tokens.get()[i]);
  }
  if (!a.ok()) a.fail(std::make_exception_ptr(std::invalid_argument("not a contract of the balance list")));
  return a;
}

WalletEntryReads Engine::read_wallet_entry(const std::string& user, bool test_connection) const {
  WalletEntryReads r;
  // One worker per request: the wave is one round trip on any machine.
  net::FetchPool pool(kWaveTasks);
  std::future<bool> connected;
  if (test_connection) connected = pool.submit([this] { return is_connected(); });
  std::future<eth::uint256> chain = pool.submit([this] { return chain_id(); });

  try {
    r.address.set(std::string(profile_text(profile_of(user), "address")));
  } catch (...) {
    // Every read below needs the address: each fails as it would have failed without it.
    r.address.fail(std::current_exception());
    r.ether.fail(std::current_exception());
    r.tokens.fail(std::current_exception());
    r.history.fail(std::current_exception());
  }

  std::future<EtherBalance> ether;
  std::vector<std::future<TokenBalance>> balances;
  std::vector<RawHistoryRow> rows;
  std::mutex rows_lock;
  if (r.address.ok()) {
    const std::string stored = r.address.get();
    try {
      const std::string owner = eth::to_checksum(stored);
      ether = pool.submit([this, owner] { return balance_of(owner); });
      auto append = [&rows, &rows_lock](RawHistoryRow row) {
        std::lock_guard guard(rows_lock);
        rows.push_back(std::move(row));
      };
      // Failed history requests add no rows and are never awaited, as in get_all.
      pool.submit([this, stored, append] { explorer_.fetch_ether(stored, append); });
      for (const std::string& contract : history_tokens) {
        pool.submit([this, contract, stored, append] { explorer_.fetch_token(contract, stored, append); });
      }
      for (const std::string& contract : balance_tokens) {
        balances.push_back(pool.submit([this, contract, stored] { return token_balance_of(contract, stored); }));
      }
    } catch (...) {
      r.ether.fail(std::current_exception());
      r.tokens.fail(std::current_exception());
    }
  }
  pool.close();
  // The signed-in screens show the start-up prices: they must be in before the screens are built. The fetch
  // has had the whole wave's time to end.
  wait_for_prices();

  try {
    r.chain_id.set(chain.get());
  } catch (...) {
    r.chain_id.fail(std::current_exception());
  }
  if (ether.valid()) {
    try {
      r.ether.set(ether.get());
    } catch (...) {
      r.ether.fail(std::current_exception());
    }
  }
  if (!balances.empty()) {
    try {
      BalanceList list;
      for (auto& b : balances) list.push_back(b.get());
      r.tokens.set(std::move(list));
    } catch (...) {
      r.tokens.fail(std::current_exception());
    }
  }
  if (r.address.ok()) {
    try {
      r.history.set(format_history(rows, r.address.get()));
    } catch (...) {
      r.history.fail(std::current_exception());
    }
  }
  // A failure of the test itself (not a false answer) leaves this call: the entry ends with nothing shown.
  if (connected.valid()) r.connected = connected.get();
  return r;
}

}  // namespace corvelle::engine
