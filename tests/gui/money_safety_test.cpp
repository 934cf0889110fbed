// Whatever a user does to a transfer form (typing and deleting anywhere, pasting with no key, middle-click
// pastes, token changes, refreshes, estimates that fail, transfers refused or left unsettled, quotes that age)
// a press of Send submits exactly the recipient, amount and token the form shows at that moment, with the gas
// of an estimate made for exactly those, never more than the fee reserve allows, and a double click submits once.
// (What a press after an unsettled failure does is the engine's: tests/chain/transfer_journal_test.cpp.)
#include <chrono>
#include <random>

#include "engine/token_lists.h"
#include "gui/wallet_fixture.h"

namespace corvelle::test {
namespace {

// Gas that depends on everything an estimate is made for, so a transfer with a stale estimate shows.
std::uint64_t gas_for(const std::string& to, const std::string& amount, const std::string& contract) {
  return 21000 + std::hash<std::string>{}(to + "|" + amount + "|" + contract) % 9973;
}

// Every token with a balance and decimals of its own (the devnet's decimals).
const std::map<std::string, engine::TokenBalance>& token_figures() {
  static const std::map<std::string, engine::TokenBalance> figures = {
      {"0x514910771af9ca656af840dff83e8264ecf986ca", token("12.345678901234567891", 18)},  // LINK
      {"0x0000000000085d4780b73119b644ae5ecd22b376", token("1000.5", 18)},                 // TUSD
      {"0x1f9840a85d5af5bf1d1762f925bdaddc4201f984", token("3.3", 18)},                    // UNI
      {"0xa0b86991c6218b36c1d19d4a2e9eb0ce3606eb48", token("250.123456", 6)},              // USDC
      {"0x95ad61b0a150d79219dcf64e1e6cc01f0b64c4ce", token("123456789", 18)},              // SHIB
      {"0x2260fac5e5542a773aa44fbcfedf7c193bc2c599", token("0.5", 8)},                     // WBTC
      {"0xdac17f958d2ee523a2206206994597c13d831ec7", token("77.7", 6)},                    // USDT
      {"0x9ccfbc0615b7485ad956f54a3b727f7eefcad1ec", token("1.25", 6)},                    // second USDT
  };
  return figures;
}

class MoneySafety : public WalletTest {
 protected:
  MoneySafety() {
    wallet.balances.ether = ether("3.5");
    for (const auto& [contract, balance] : token_figures()) wallet.token_balances[contract] = balance;
    wallet.estimator = [this](const std::string& to, const std::string& amount, const std::string& contract) {
      if (fail_estimates(rng)) return engine::FeeEstimate{};
      engine::FeeEstimate e = estimate(gas_for(to, amount, contract), "2");
      return e;
    };
    screens::set_quote_clock([this] { return clock_now; });
    // Each press ends as the test chose before it: refused before anything was sent, its outcome unknown (the
    // node may hold its bytes), or sent. Runs on a worker, under the scripted engine's lock.
    wallet.transfer_script = [this](const engine::TransferIntent& i, const engine::FeeEstimate& q) {
      pressed.push_back({i.to, i.amount, i.contract, q.gas});
      if (next_outcome == Outcome::refused) throw std::runtime_error("node unreachable");
      engine::TransferResult r;
      if (next_outcome == Outcome::unsettled) return r;  // unknown
      r.status = engine::TransferResult::Status::sent;
      r.hash = "0x" + std::string(64, 'd');
      return r;
    };
  }

  enum class Outcome { refused, unsettled, sent };
  Outcome next_outcome = Outcome::sent;
  std::vector<Transfer> pressed;
  screens::QuoteClock::time_point clock_now{};

  // What the form shows: recipient, amount and contract, or nothing when no transfer may leave.
  struct Shown {
    std::string to, amount_text, contract;
    unsigned decimals;
  };

  // The address a recipient field's text stands for.
  static std::optional<std::string> address_shown(const std::string& field, const std::optional<std::string>& held) {
    if (eth::check_address(field)) return eth::to_checksum(std::string_view(field));
    if (held && field == screens::shortened(*held)) return held;
    return std::nullopt;
  }

  void check_transfer(const std::optional<Transfer>& sent, const Shown& shown, const std::optional<std::string>& held) {
    if (!sent) return;
    SCOPED_TRACE(testing::Message() << "sent " << *sent << " while the form showed [" << shown.to << "] ["
                                    << shown.amount_text << "] " << shown.contract);
    auto to = address_shown(shown.to, held);
    ASSERT_TRUE(to) << "a transfer left while the recipient field showed no address";
    EXPECT_EQ(sent->to, *to);
    auto amount = screens::amount_units(shown.amount_text, shown.decimals);
    ASSERT_TRUE(amount) << "a transfer left while the amount field showed no amount";
    EXPECT_GT(*amount, 0);
    EXPECT_EQ(eth::parse_units(sent->amount, shown.decimals), *amount);
    EXPECT_EQ(sent->contract, shown.contract);
    EXPECT_EQ(sent->gas, gas_for(sent->to, sent->amount, sent->contract));
  }

  std::mt19937 rng{12345};
  std::bernoulli_distribution fail_estimates{0.1};
};

TEST_F(MoneySafety, SendSubmitsExactlyWhatTheFormShows) {
  sign_in();
  screens::MainWindowSend& e = ether_form();
  screens::MainWindowSend1& k = token_form();
  std::string lower_alice = kAlice, bare_bob = kBob.substr(2);
  for (char& c : lower_alice) c = static_cast<char>(std::tolower(c));
  const std::vector<std::string> addresses = {kAlice, kBob, lower_alice, bare_bob, kOwn, lookalike_of(kAlice)};
  const std::string keys = "0123456789.abcdefx ";
  const auto& tokens = screens::MainWindowSend1::selector_values();

  int sends = 0;
  for (int round = 0; round < 160; ++round) {
    const bool ether_side = round % 2 == 0;
    app().show_frame(ether_side ? "MainWindowSend" : "MainWindowSend1");
    const tk::Entry& amount = ether_side ? e.entry_1 : k.entry_1;
    const tk::Entry& recipient = ether_side ? e.entry_2 : k.entry_2;
    const tk::Button& send = ether_side ? e.button_6.button() : k.button_7.button();
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    // key, delete, paste address, paste amount, middle click, token or refresh, Send
    std::discrete_distribution<int> actions{2, 1, 3, 3, 1, 1, 4};

    for (int step = 0; step < 30; ++step) {
      const tk::Entry& field = pick(2) ? amount : recipient;
      const int length = static_cast<int>(field.get().size());
      switch (actions(rng)) {
        case 0:  // a key typed anywhere
          field.call("icursor", pick(length + 1));
          gui.type(field, std::string(1, keys[pick(static_cast<int>(keys.size()))]));
          break;
        case 1:  // a character deleted anywhere, with the key's release
          if (length > 0) {
            const int at = pick(length);
            field.erase(at, at + 1);
          }
          gui.key_release(field, "BackSpace");
          break;
        case 2:  // a whole address pasted over the recipient, no key
          recipient.erase(0, "end");
          paste(recipient, addresses[pick(static_cast<int>(addresses.size()))]);
          break;
        case 3:  // an amount pasted over the amount, no key; now and then the whole Ether balance
          amount.erase(0, "end");
          paste(amount, ether_side && pick(4) == 0 ? "3.5" : std::to_string(pick(4)) + "." + std::to_string(pick(1000)));
          break;
        case 4:  // a middle-click paste into the middle of a field
          field.insert(pick(length + 1), std::string(1, keys[pick(static_cast<int>(keys.size()))]));
          gui.settle();
          break;
        case 5:
          if (ether_side) {
            e.refresh();
            gui.drain();
          } else {
            k.dropdown.set(tokens[pick(static_cast<int>(tokens.size()))]);
            gui.event(k.dropdown, "<<ComboboxSelected>>");
          }
          break;
        default: {  // Send, sometimes as a double click, sometimes failing, sometimes with an aged quote
          gui.drain();  // the form as the user sees it once the window has caught up
          Shown shown{recipient.get(), amount.get(),
                      ether_side ? "" : screens::MainWindowSend1::tokens().at(k.dropdown.get()),
                      ether_side ? 18u : engine::known_token(screens::MainWindowSend1::tokens().at(k.dropdown.get()))->decimals};
          auto held = ether_side ? e.address() : k.address();
          const bool was_enabled = state(send) == "normal";
          const int outcome = pick(6);
          next_outcome = outcome == 0 ? Outcome::refused : outcome == 1 ? Outcome::unsettled : Outcome::sent;
          if (pick(4) == 0) clock_now += std::chrono::seconds(61);  // the quote aged: renewed first
          const std::size_t before = pressed.size();
          const bool twice = pick(2);
          if (twice) wallet.hold_transfers();
          gui.click(send);
          if (twice) {
            gui.click(send);
            wallet.release_transfers();
          }
          gui.drain();
          ASSERT_LE(pressed.size(), before + 1) << "one press sent more than once";
          if (pressed.size() == before + 1) {
            EXPECT_TRUE(was_enabled) << "a transfer left through a disabled Send";
            check_transfer(pressed.back(), shown, held);
            if (ether_side) {
              // One and a half fees stay beside the amount.
              const eth::uint256 fee = eth::parse_units("2", 9) * pressed.back().gas;
              EXPECT_LE(eth::parse_units(pressed.back().amount, 18) + (fee * 3 + 1) / 2, wallet.balances.ether.wei);
            }
            if (next_outcome == Outcome::sent) {
              ++sends;
              app().show_frame(ether_side ? "MainWindowSend" : "MainWindowSend1");
            }
          }
          break;
        }
      }
      if (HasFatalFailure()) break;
    }
    if (HasFatalFailure()) break;
  }
  EXPECT_GT(sends, 20) << "the walk should reach Send with a valid form now and then";
}

}  // namespace
}  // namespace corvelle::test

namespace corvelle::test {
namespace {

class QuoteRules : public WalletTest {
 protected:
  QuoteRules() {
    wallet.balances.ether = ether("1");
    screens::set_quote_clock([this] { return clock_now; });
  }
  screens::MainWindowSend& filled_form() {
    sign_in();
    app().show_frame("MainWindowSend");
    screens::MainWindowSend& w = ether_form();
    type(w.entry_1, "0.5");
    type(w.entry_2, kAlice);
    return w;
  }
  std::string message(screens::MainWindowSend& w) { return w.estimated_gas_text.text(); }
  bool send_enabled(screens::MainWindowSend& w) { return state(w.button_6.button()) == "normal"; }
  screens::QuoteClock::time_point clock_now{};
};

// A quote older than a minute is renewed before anything is signed: one that costs no more goes out at once,
// a dearer one is shown and waits for a new press.
TEST_F(QuoteRules, AnAgedQuoteIsRenewedAndNeverPaysMoreThanShown) {
  screens::MainWindowSend& w = filled_form();
  ASSERT_EQ(message(w), "Estimated fee: 0.000441 ~ 0.88 USD");
  clock_now += std::chrono::seconds(61);
  wallet.estimator = [](const std::string&, const std::string&, const std::string&) { return estimate(21000, "20"); };
  click(w.button_6.button());
  EXPECT_EQ(wallet.estimates, 2) << "renewed first";
  EXPECT_EQ(wallet.sent, (std::vector<Transfer>{{kAlice, "0.5", "", 21000}}));
  EXPECT_EQ(visible(), "MainWindowSend2");

  app().show_frame("MainWindowSend");
  type(w.entry_1, "0.25");
  type(w.entry_2, kAlice);
  clock_now += std::chrono::seconds(61);
  wallet.estimator = [](const std::string&, const std::string&, const std::string&) { return estimate(21000, "30"); };
  click(w.button_6.button());
  EXPECT_EQ(wallet.sent.size(), 1u) << "a dearer fee needs a new press";
  EXPECT_EQ(message(w), "Estimated fee: 0.000630 ~ 1.26 USD");
  EXPECT_TRUE(send_enabled(w));
  click(w.button_6.button());
  EXPECT_EQ(wallet.sent.size(), 2u);
}

// The node's gas price rose between the estimate and the send: nothing is signed, the new fee is shown and the
// form waits for a new press, which sends with the new quote.
TEST_F(QuoteRules, ARisenGasPriceShowsTheNewFeeAndWaitsForAPress) {
  screens::MainWindowSend& w = filled_form();
  wallet.estimator = [](const std::string&, const std::string&, const std::string&) { return estimate(21000, "40"); };
  std::vector<engine::FeeEstimate> quotes;
  wallet.transfer_script = [&](const engine::TransferIntent& i, const engine::FeeEstimate& q) {
    quotes.push_back(q);
    engine::TransferResult r;
    if (q.gas_price < eth::parse_units("40", 9)) {
      r.status = engine::TransferResult::Status::price_rose;
      r.gas_price_now = eth::parse_units("40", 9);
      return r;
    }
    r.status = engine::TransferResult::Status::sent;
    wallet.sent.push_back({i.to, i.amount, i.contract, q.gas});
    return r;
  };
  click(w.button_6.button());
  EXPECT_TRUE(wallet.sent.empty());
  EXPECT_EQ(message(w), "Estimated fee: 0.000840 ~ 1.68 USD");
  EXPECT_EQ(visible(), "MainWindowSend");
  EXPECT_TRUE(send_enabled(w));
  click(w.button_6.button());
  ASSERT_EQ(quotes.size(), 2u);
  EXPECT_EQ(quotes[1].gas_price, eth::parse_units("40", 9));
  EXPECT_EQ(wallet.sent.size(), 1u);
  EXPECT_EQ(visible(), "MainWindowSend2");
}

// The fee reserve lowers an amount only where that leaves something to send; otherwise the typed amount stays
// and the message line says why.
TEST_F(QuoteRules, TheFeeReserveLowersOnlyToAPositiveAmount) {
  wallet.balances.ether = ether("0.01");
  sign_in();
  app().show_frame("MainWindowSend");
  screens::MainWindowSend& w = ether_form();
  type(w.entry_2, kAlice);
  type(w.entry_1, "0.01");
  EXPECT_EQ(w.entry_1.get(), "0.0093385");  // 0.01 - 1.5 x 0.000441
  EXPECT_TRUE(send_enabled(w));
  wallet.estimator = [](const std::string&, const std::string&, const std::string&) { return estimate(21000, "400"); };
  retype(w.entry_1, "0.001");
  EXPECT_EQ(w.entry_1.get(), "0.001") << "1.5 fees (0.0126) exceed the balance: nothing to lower to";
  EXPECT_EQ(message(w), "ETH balance is too low");
  EXPECT_EQ(fill(w.estimated_gas_text.item()), "#D03939");
  EXPECT_FALSE(send_enabled(w));
}

}  // namespace
}  // namespace corvelle::test
