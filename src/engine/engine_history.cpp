#include "engine/engine.h"
#include "net/fetch_pool.h"

namespace corvelle::engine {

void Engine::get_history_eth() {
  const std::string owner = get_log_user_address();
  explorer_.fetch_ether(owner, [this](RawHistoryRow row) { append_history(std::move(row)); });
}

void Engine::get_history_erc20(const std::string& contract_address) {
  const std::string owner = get_log_user_address();
  explorer_.fetch_token(contract_address, owner, [this](RawHistoryRow row) { append_history(std::move(row)); });
}

void Engine::append_history(RawHistoryRow row) {
  std::lock_guard guard(history_lock_);
  history.push_back(std::move(row));
}

void Engine::fetch_history_into(net::FetchPool& pool) {
  // Nobody waits on these: a fetch that fails adds no rows, and that is all.
  pool.submit([this] { get_history_eth(); });
  for (const std::string& contract : history_tokens) {
    pool.submit([this, contract] { get_history_erc20(contract); });
  }
}

std::vector<HistoryRow> Engine::get_history() {
  bool none;
  {
    std::lock_guard guard(history_lock_);
    none = history.empty();
  }
  if (none) {
    net::FetchPool pool;
    fetch_history_into(pool);
    pool.close();
  }
  // Whatever happens next, these rows have been handed out once: the next call fetches anew.
  std::vector<RawHistoryRow> rows;
  {
    std::lock_guard guard(history_lock_);
    rows.swap(history);
  }
  return format_history(rows, get_log_user_address());
}

}  // namespace corvelle::engine
