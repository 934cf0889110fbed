#pragma once
// The wallet screens under test: the real shell with the five wallet screens (and plain stand-ins for the
// onboarding and account screens), the program's own artwork, short timer lengths, and a scripted engine that
// answers with exactly the prices, balances, estimates and failures a test sets, and records every transfer the
// screens submit.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "eth/address.h"
#include "eth/units.h"
#include "gui/harness.h"
#include "screens/chrome.h"
#include "screens/wallet/main_window.h"
#include "screens/wallet/main_window_send.h"
#include "screens/wallet/main_window_send1.h"
#include "screens/wallet/main_window_send2.h"
#include "screens/wallet/main_window_send3.h"
#include "screens/wallet/transfer_flow.h"
#include "screens/wallet/wallet_engine.h"

namespace corvelle::test {

inline engine::Price usd(double v) { return engine::Price::number(v); }
inline engine::EtherBalance ether(std::string_view text) { return {eth::parse_units(text, 18)}; }
inline engine::TokenBalance token(std::string_view text, unsigned decimals) {
  return {true, eth::parse_units(text, decimals), decimals};
}
inline engine::TokenBalance unread() { return {}; }
// An estimate of `gas` units at `gwei` per unit.
inline engine::FeeEstimate estimate(std::uint64_t gas, std::string_view gwei) {
  const eth::uint256 price = eth::parse_units(gwei, 9);
  return {true, price * gas, gas, price};
}

// Addresses in their EIP-55 form.
inline const std::string kOwn = "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed";
inline const std::string kAlice = "0xfB6916095ca1df60bB79Ce92cE3Ea74c37c5d359";
inline const std::string kBob = "0xdbF03B407c01E7cD3CBea99509d93f8DDDC8C6FB";

// Another address whose first 18 and last 12 characters are exactly those of `address` (as an attacker who
// wants a victim to mistake one for the other would pick it).
inline std::string lookalike_of(const std::string& address) {
  std::string lower = address;
  for (char& c : lower) c = static_cast<char>(std::tolower(c));
  for (int n = 0;; ++n) {
    char middle[16];
    std::snprintf(middle, sizeof middle, "%012d", n);
    std::string candidate = eth::to_checksum(std::string_view(lower.substr(0, 18) + middle + lower.substr(30)));
    if (candidate != address && candidate.substr(0, 18) == address.substr(0, 18) &&
        candidate.substr(30) == address.substr(30)) {
      return candidate;
    }
  }
}

inline const std::string kUsdc = "0xa0b86991c6218b36c1d19d4a2e9eb0ce3606eb48";
inline const std::string kUsdt = "0xdac17f958d2ee523a2206206994597c13d831ec7";
inline const std::string kUsdtSecond = "0x9ccfbc0615b7485ad956f54a3b727f7eefcad1ec";

struct Transfer {
  std::string to, amount, contract;  // contract "" for Ether
  std::uint64_t gas;                 // the quote's gas limit (0 for an estimate)
  bool operator==(const Transfer&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Transfer& t) {
  return os << "{" << t.to << ", " << t.amount << ", " << t.contract << ", " << t.gas << "}";
}

// Estimates and transfers arrive on background workers: everything they touch is guarded by one lock, and a
// test reads the records once gui.drain() has returned.
class ScriptedEngine : public screens::WalletEngine {
 public:
  // What the engine answers.
  engine::Balances balances{engine::BalanceList(8, token("0", 18)), ether("0")};
  engine::PriceList start_prices = engine::PriceList(7, usd(1));
  engine::Price start_ether_price = usd(2000);
  std::string own_address = kOwn;
  engine::PricesAndBalances fresh{engine::PriceList(7, usd(1)), engine::BalanceList(8, token("0", 18)), usd(2000),
                                  ether("0")};
  engine::Price current_ether_price = usd(2000);
  std::map<std::string, engine::TokenBalance> token_balances;  // by contract; missing: unread
  // The estimate for a recipient, amount and contract ("" for Ether); by default 21000 gas at 21 gwei.
  std::function<engine::FeeEstimate(const std::string&, const std::string&, const std::string&)> estimator =
      [](const std::string&, const std::string&, const std::string&) { return estimate(21000, "21"); };
  // Failures on demand.
  bool fail_balances = false, fail_prices = false, fail_ether_balance = false, fail_send = false;
  bool fail_address = false;
  // Replaces the plain transfer (sent, or refused with fail_send) with any outcome a test needs.
  std::function<engine::TransferResult(const engine::TransferIntent&, const engine::FeeEstimate&)> transfer_script;
  // The wallet entry: a log-out starts the next one, so that forms built before it have ended.
  std::uint64_t entry = 1;

  // What the screens asked.
  int prices1_calls = 0;
  int estimates = 0;
  std::vector<Transfer> estimated;
  std::vector<Transfer> sent;
  int presses = 0;  // transfers asked for, sent or not
  std::vector<engine::TransferIntent> pressed;  // every intent a press submitted
  std::vector<engine::TransferResult::Status> shown;  // outcomes the forms said the user saw, in order
  std::vector<engine::TransferResult::Status> unseen;  // outcomes the forms said were taken away unseen
  int records = 0;  // journal writes of what was shown (on workers)

  // Transfers wait while held (a test clicks while one is in flight).
  void hold_transfers() {
    std::lock_guard g(mutex_);
    held_ = true;
  }
  void release_transfers() {
    {
      std::lock_guard g(mutex_);
      held_ = false;
    }
    released_.notify_all();
  }

  // Balance reads of one token contract wait while held (a test chooses a token while its read is in flight).
  void hold_token_reads(const std::string& contract) {
    std::lock_guard g(mutex_);
    held_reads_.insert(contract);
  }
  void release_token_reads() {
    {
      std::lock_guard g(mutex_);
      held_reads_.clear();
    }
    released_.notify_all();
  }

  engine::Balances get_all() override {
    if (fail_balances) throw std::runtime_error("node unreachable");
    return balances;
  }
  engine::PriceList get_prices_before() override { return start_prices; }
  engine::Price get_price_eth_before() override { return start_ether_price; }
  std::string get_log_user_address() override {
    if (fail_address) throw std::runtime_error("no profile");
    return own_address;
  }
  engine::PricesAndBalances get_prices1() override {
    ++prices1_calls;
    if (fail_prices) throw std::runtime_error("price service unreachable");
    return fresh;
  }
  engine::EtherBalance get_eth_balance_() override { return ether_balance(); }
  engine::EtherPriceAndBalance get_eth_price_and_balance() override {
    return {current_ether_price, ether_balance()};
  }
  engine::Price get_current_ether_price() override {
    std::lock_guard g(mutex_);
    return current_ether_price;
  }
  engine::TokenBalance get_balance_erc20(const std::string& contract) override {
    std::unique_lock g(mutex_);
    released_.wait(g, [&] { return !held_reads_.contains(contract); });
    auto it = token_balances.find(contract);
    return it == token_balances.end() ? unread() : it->second;
  }
  engine::EtherBalance get_balance() override { return ether_balance(); }
  engine::FeeEstimate estimate_transfer(const engine::TransferIntent& i) override {
    std::lock_guard g(mutex_);
    ++estimates;
    estimated.push_back({i.to, i.amount, i.contract, 0});
    return estimator(i.to, i.amount, i.contract);
  }
  engine::TransferResult transfer(const engine::TransferIntent& i, const engine::FeeEstimate& quote) override {
    std::unique_lock g(mutex_);
    released_.wait(g, [this] { return !held_; });
    ++presses;
    pressed.push_back(i);
    if (transfer_script) return transfer_script(i, quote);
    if (fail_send) throw std::runtime_error("transaction refused");
    sent.push_back({i.to, i.amount, i.contract, quote.gas});
    engine::TransferResult r;
    r.status = engine::TransferResult::Status::sent;
    r.hash = "0x" + std::string(64, 'a');
    r.shown = engine::ShownOutcome{own_address, 0, r.hash, r.hash};
    return r;
  }
  void outcome_shown(const engine::TransferResult& r) override {
    std::lock_guard g(mutex_);
    shown.push_back(r.status);
  }
  void outcome_unseen(const engine::TransferResult& r) override {
    std::lock_guard g(mutex_);
    unseen.push_back(r.status);
  }
  void record_shown() override {
    std::lock_guard g(mutex_);
    ++records;
  }
  std::uint64_t current_entry() override { return entry; }
  void end_entry() override { ++entry; }
  bool check_address(const std::string& text) override { return eth::check_address(text); }
  std::string to_checksum(const std::string& text) override { return eth::to_checksum(std::string_view(text)); }

  engine::EtherBalance ether_balance() {
    if (fail_ether_balance) throw std::runtime_error("node unreachable");
    return balances.ether;
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
  std::set<std::string> held_reads_;
};

// A plain screen with a canvas, for the keys the wallet screens raise but do not test.
class StandInScreen : public screens::Screen {
 public:
  StandInScreen(const tk::Widget& parent, app::MainApplication& controller)
      : Screen(parent, controller, "assets/none") {
    create_canvas();
  }
};

inline const std::vector<std::string> kOnboardingKeys = {
    "Window", "Window2", "Window3", "Window4", "Window5", "Window6", "Window6_2",
    "Window7", "Window8", "Window9", "Window10", "Window11", "Window12", "Window13"};

inline app::ScreenFactory stand_in(const std::string& key) {
  return {key, app::make_screen<StandInScreen>()};
}

// The signed-in screens in building order: the wallet screens and stand-ins for the account screens.
inline app::ScreenRegistry wallet_registry() {
  using namespace screens;
  app::ScreenRegistry r;
  for (const auto& k : kOnboardingKeys) r.onboarding.push_back(stand_in(k));
  r.signed_in = {CORVELLE_SCREEN(MainWindow),      stand_in("MainWindowSet"),    stand_in("MainWindowSet1"),
                 stand_in("MainWindowH"),          CORVELLE_SCREEN(MainWindowSend), CORVELLE_SCREEN(MainWindowSend1),
                 CORVELLE_SCREEN(MainWindowSend2), stand_in("MainWindowSet2"),   CORVELLE_SCREEN(MainWindowSend3),
                 stand_in("MainWindowSet3")};
  return r;
}

// The shell on the test display with the scripted engine installed for the wallet screens it builds.
class WalletTest : public testing::Test {
 protected:
  WalletTest() { screens::install_wallet_engine(&wallet); }
  ~WalletTest() override {
    // Reads and transfers still under way use the scripted engine: let them end first.
    wallet.release_transfers();
    wallet.release_token_reads();
    gui.drain();
    t.reset();
    screens::install_wallet_engine(nullptr);
    screens::set_quote_clock(nullptr);
  }

  // Starts the shell (onboarding stand-ins only) and shows its window, with the fixture's `timings` unless the
  // test gives others.
  app::MainApplication& start(std::optional<app::Timings> with = std::nullopt) {
    if (with) timings = *with;
    t = std::make_unique<AppUnderTest>(gui, wallet_registry(), timings);
    t->app.show_window();
    return t->app;
  }
  // A wallet entry: the signed-in screens are built and the dashboard shown.
  void sign_in() {
    if (!t) start();
    ASSERT_TRUE(t->app.add_frames());
    t->app.show_frame("MainWindow");
    gui.settle();
    gui.drain();
  }
  app::MainApplication& app() { return t->app; }

  template <class S>
  S& screen(const std::string& key) {
    auto* s = dynamic_cast<S*>(t->app.frame(key));
    if (!s) throw std::logic_error("no " + key);
    return *s;
  }
  screens::MainWindow& dashboard() { return screen<screens::MainWindow>("MainWindow"); }
  screens::MainWindowSend& ether_form() { return screen<screens::MainWindowSend>("MainWindowSend"); }
  screens::MainWindowSend1& token_form() { return screen<screens::MainWindowSend1>("MainWindowSend1"); }

  // The key of the screen the user sees.
  std::string visible() { return test::visible(gui, t->app); }

  // A user pastes text into an entry: the text changes with no key release. The fee estimate it starts has
  // answered when this returns.
  void paste(const tk::Entry& e, std::string_view text) {
    e.insert("insert", text);
    gui.settle();
    gui.drain();
  }
  // A user types text; the fee estimate it starts has answered when this returns.
  void type(const tk::Entry& e, std::string_view text) {
    gui.type(e, text);
    gui.drain();
  }
  // A user selects everything in an entry and types over it.
  void retype(const tk::Entry& e, std::string_view text) {
    e.erase(0, "end");
    type(e, text);
  }
  // A click whose background work (an estimate, a transfer) has answered when this returns.
  void click(const tk::Widget& w) {
    gui.click(w);
    gui.drain();
  }
  // The text of the tooltip that shows once the pointer rests on `anchor`.
  std::string tooltip_text(const tk::Widget& anchor) {
    gui.enter(anchor);
    std::string label;
    gui.run_until([&] {
      for (const auto& top : anchor.children()) {
        tk::Widget tip(gui.interp(), top);
        for (const auto& l : tip.children()) label = tk::Widget(gui.interp(), l).cget("-text").str();
      }
      return !label.empty();
    });
    gui.leave(anchor);
    return label;
  }
  std::string text(const tk::CanvasText& item) { return item.text(); }
  std::string fill(const tk::CanvasText& item) { return item.cget("-fill").str(); }
  std::string state(const tk::Button& b) { return b.cget("-state").str(); }

  Gui gui;
  ScriptedEngine wallet;
  app::Timings timings = fast_timings();  // for the shell start() makes
  std::unique_ptr<AppUnderTest> t;
};

}  // namespace corvelle::test
