/*
 * Runs price and balance requests side by side on a pool and gathers the answers into one result.
 * Most calls hand their result straight back, while get_prices stores its prices in the engine,
 * where prices_lock_ guards them. start_prices runs that fetch in the background, and the *_before
 * readers wait for it to end before they copy what is stored.
 */
#include <future>
#include <mutex>

#include "engine/engine.h"
#include "net/fetch_pool.h"

namespace corvelle::engine {

// Every function here makes its own pool and lets it close before returning, also when a failure
// ends the call early: the failure reaches the caller only after every task has ended.

PricesAndBalances Engine::get_prices1() {
  net::FetchPool pool;
  auto ether_price = pool.submit([this] { return get_current_ether_price(); });
  auto ether = pool.submit([this] { return get_balance(); });
  PriceList token_prices = pool.map([this](const std::string& c) { return get_token_price(c); }, priced_tokens);
  // The token balances start only once every price is in.
  BalanceList tokens = pool.map([this](const std::string& c) { return get_balance_erc20(c); }, balance_tokens);
  pool.close();
  // With both Ether requests failed, the price's exception is the one thrown, as its future is
  // read first.
  Price price = ether_price.get();
  return PricesAndBalances{std::move(token_prices), std::move(tokens), price, ether.get()};
}

EtherBalance Engine::get_eth_balance_() {
  net::FetchPool pool;
  auto ether = pool.submit([this] { return get_balance(); });
  pool.close();
  return ether.get();
}

EtherPriceAndBalance Engine::get_eth_price_and_balance() {
  net::FetchPool pool;
  auto price = pool.submit([this] { return get_current_ether_price(); });
  auto ether = pool.submit([this] { return get_balance(); });
  pool.close();
  Price p = price.get();
  return EtherPriceAndBalance{p, ether.get()};
}

void Engine::get_prices() {
  net::FetchPool pool;
  PriceList token_prices = pool.map([this](const std::string& c) { return get_token_price(c); }, priced_tokens);
  // The Ether price is asked only once every token price is in.
  auto ether_price = pool.submit([this] { return get_current_ether_price(); });
  pool.close();
  // Read before the lock is taken: a failed request throws here and leaves both stored prices as
  // they were.
  Price price = ether_price.get();
  std::lock_guard guard(prices_lock_);
  prices_tokens = std::move(token_prices);
  eth_price = price;
}

std::shared_future<void> Engine::start_prices() {
  std::lock_guard guard(prices_lock_);
  // Only the first call launches a fetch; later calls share its future, even when that fetch has
  // failed.
  if (!start_up_prices_.valid()) {
    start_up_prices_ = std::async(std::launch::async, [this] { get_prices(); }).share();
  }
  return start_up_prices_;
}

void Engine::wait_for_prices() const {
  std::shared_future<void> fetch;
  {
    // The lock covers only the copy of the future. Waiting under it would deadlock, because
    // get_prices needs the same lock to store its prices.
    std::lock_guard guard(prices_lock_);
    fetch = start_up_prices_;
  }
  // Unlike get(), wait() does not rethrow a failed fetch, so readers then get the values already
  // stored; with no fetch started, it is skipped.
  if (fetch.valid()) fetch.wait();
}

PriceList Engine::get_prices_before() const {
  wait_for_prices();
  std::lock_guard guard(prices_lock_);
  return prices_tokens;
}

Price Engine::get_price_eth_before() const {
  wait_for_prices();
  std::lock_guard guard(prices_lock_);
  return eth_price;
}

Balances Engine::get_balances_tokens_eth() {
  net::FetchPool pool;
  auto ether = pool.submit([this] { return get_balance(); });
  BalanceList tokens = pool.map([this](const std::string& c) { return get_balance_erc20(c); }, balance_tokens);
  pool.close();
  return Balances{std::move(tokens), ether.get()};
}

Balances Engine::get_all() {
  net::FetchPool pool;
  auto ether = pool.submit([this] { return get_balance(); });
  fetch_history_into(pool);
  BalanceList tokens = pool.map([this](const std::string& c) { return get_balance_erc20(c); }, balance_tokens);
  pool.close();
  return Balances{std::move(tokens), ether.get()};
}

}  // namespace corvelle::engine
