#pragma once
// What a wallet entry reads for the signed-in screens, asked in one wave of requests
// (Engine::read_wallet_entry) so that the entry waits for one round trip instead of one per screen. Each
// answer keeps either its value or the failure its read raised; a screen takes the answers it shows and
// meets the same failures it would have met asking the engine itself.
#include <exception>
#include <stdexcept>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/history.h"
#include "engine/wallet_values.h"

namespace corvelle::engine {

// A value, or the failure that stood in its way.
template <class T>
class Answer {
 public:
  bool ok() const { return value_.has_value(); }
  // The value; raises the failure again when there is none.
  const T& get() const {
    if (!value_) std::rethrow_exception(failure_ ? failure_ : std::make_exception_ptr(std::logic_error("not read")));
    return *value_;
  }
  std::exception_ptr failure() const { return failure_; }

  void set(T v) { value_.emplace(std::move(v)); }
  void fail(std::exception_ptr e) {
    value_.reset();
    failure_ = std::move(e);
  }

 private:
  std::optional<T> value_;
  std::exception_ptr failure_;
};

struct WalletEntryReads {
  // The connectivity test's answer, when it was asked (the sign-in screen asks it, the wallet-created page
  // does not).
  std::optional<bool> connected;
  // The chain the node serves. Balances, history and transfers are of the main network only: any other
  // answer, or none, keeps the signed-in screens closed.
  Answer<eth::uint256> chain_id;
  // The user's stored address; its failure (no such profile, an unreadable store) is every balance's too.
  Answer<std::string> address;
  Answer<EtherBalance> ether;
  // In balance_tokens order; a read that failed inside its guard is a balance not read (shown as 0).
  Answer<BalanceList> tokens;
  // The display rows of the address's history, newest first; requests that failed added no rows.
  Answer<std::vector<HistoryRow>> history;

  // True only when the node said it serves the main network.
  bool on_mainnet() const;

  // What the dashboard's get_all would have answered: its first failure in the same order (token balances,
  // then the Ether balance).
  Answer<Balances> balances() const;
  // One contract of balance_tokens, as get_balance_erc20 would have answered.
  Answer<TokenBalance> token(const std::string& contract) const;
};

}  // namespace corvelle::engine
