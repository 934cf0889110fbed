// Whatever a user does to a transfer form (typing and deleting anywhere, pasting with no key, middle-click
// pastes, token changes, refreshes, estimates and transfers that fail) a press of Send submits exactly the
// recipient, amount and token the form shows at that moment, with the gas of an estimate made for exactly those,
// and a double click submits once.
#include <random>

#include "gui/wallet_fixture.h"

namespace corvelle::test {
namespace {

// Gas that depends on everything an estimate is made for, so a transfer with a stale estimate shows.
std::uint64_t gas_for(const std::string& to, const std::string& amount, const std::string& contract) {
  return 21000 + std::hash<std::string>{}(to + "|" + amount + "|" + contract) % 9973;
}

class MoneySafety : public WalletTest {
 protected:
  MoneySafety() {
    wallet.balances.ether = ether("3.5");
    for (const auto& [name, contract] : screens::MainWindowSend1::tokens()) {
      wallet.token_balances[contract] = token("1000.5", 6);
    }
    wallet.estimator = [this](const std::string& to, const std::string& amount, const std::string& contract) {
      if (fail_estimates(rng)) return engine::FeeEstimate{};
      engine::FeeEstimate e = estimate(gas_for(to, amount, contract), "2");
      return e;
    };
  }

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
        case 3:  // an amount pasted over the amount, no key
          amount.erase(0, "end");
          paste(amount, std::to_string(pick(4)) + "." + std::to_string(pick(1000)));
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
        default: {  // Send, sometimes as a double click, sometimes failing
          Shown shown{recipient.get(), amount.get(),
                      ether_side ? "" : screens::MainWindowSend1::tokens().at(k.dropdown.get()),
                      ether_side ? 18u : k.erc20_token_balance.decimals};
          auto held = ether_side ? e.address() : k.address();
          const bool was_enabled = state(send) == "normal";
          wallet.fail_send = pick(5) == 0;
          wallet.during_send = nullptr;
          if (pick(2)) {
            wallet.during_send = [&] {
              gui.event(send, "<ButtonPress-1>", {{"-when", "tail"}});
              gui.event(send, "<ButtonRelease-1>", {{"-when", "tail"}});
            };
          }
          const std::size_t before = wallet.sent.size();
          gui.click(send);
          gui.settle();
          ASSERT_LE(wallet.sent.size(), before + 1) << "one press sent more than once";
          if (wallet.sent.size() == before + 1) {
            ++sends;
            EXPECT_TRUE(was_enabled) << "a transfer left through a disabled Send";
            check_transfer(wallet.sent.back(), shown, held);
            app().show_frame(ether_side ? "MainWindowSend" : "MainWindowSend1");
          }
          wallet.fail_send = false;
          wallet.during_send = nullptr;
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
