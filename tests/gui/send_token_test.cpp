// The token transfer form: its first state, the selector's theme and list, token choices with their balances
// and icons, the amount rule per token, the fee and what it must be covered by, sending and its failures, and
// the refresh.
#include "gui/wallet_fixture.h"

namespace corvelle::test {
namespace {

using screens::MainWindowSend1;

const std::string kWbtc = "0x2260fac5e5542a773aa44fbcfedf7c193bc2c599";

class TokenForm : public WalletTest {
 protected:
  TokenForm() {
    wallet.token_balances[kUsdc] = token("12.5", 6);
    wallet.balances.ether = ether("1");
  }
  MainWindowSend1& open_form() {
    sign_in();
    app().show_frame("MainWindowSend1");
    return token_form();
  }
  void choose(MainWindowSend1& w, const std::string& value) {
    w.dropdown.set(value);
    gui.event(w.dropdown, "<<ComboboxSelected>>");
    gui.settle();
    gui.drain();
  }
  std::string message(MainWindowSend1& w) { return w.estimated_gas_text.text(); }
  std::string colour(MainWindowSend1& w) { return fill(w.estimated_gas_text.item()); }
  bool send_enabled(MainWindowSend1& w) { return state(w.button_7.button()) == "normal"; }
  std::string icon(MainWindowSend1& w) { return w.image_14.image(); }
};

TEST_F(TokenForm, StartsOnUsdcWithItsBalance) {
  start();
  const std::pair<engine::TokenBalance, const char*> cases[] = {
      {token("12.5", 6), "12.5"}, {token("0", 6), "0.0"}, {unread(), "0"}, {token("0.00001", 6), "1e-05"}};
  for (const auto& [balance, shown] : cases) {
    SCOPED_TRACE(shown);
    wallet.token_balances[kUsdc] = balance;
    MainWindowSend1 w(app().container(), app());
    EXPECT_EQ(text(w.available), shown);
    EXPECT_EQ(w.dropdown.get(), "USDC (USDC)");
    EXPECT_EQ(icon(w), w.images.at("image_17.png").name());
    EXPECT_EQ(message(w), "");
    EXPECT_FALSE(send_enabled(w));
    EXPECT_EQ(state(w.button_11), "normal");
  }
  MainWindowSend1 w(app().container(), app());
  std::vector<std::string> values;
  for (const auto& v : w.dropdown.cget("-values").to_list()) values.push_back(v.str());
  EXPECT_EQ(values, MainWindowSend1::selector_values());
  EXPECT_EQ(values.front(), "Tether (USDT)");
  EXPECT_EQ(values.back(), "Chainlink Token (LINK)");
  EXPECT_EQ(w.dropdown.cget("-state").str(), "readonly");
}

TEST_F(TokenForm, TheSelectorIsDrawnInTheClassicThemeAtEveryWalletEntry) {
  start();
  tk::theme_use(gui.interp(), "clam");  // what the history screen chooses before this screen is built
  testing::internal::CaptureStdout();
  sign_in();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(tk::theme_in_use(gui.interp()), "classic");
  std::string layout = gui.tcl("ttk::style", "layout", "TCombobox").str();
  EXPECT_NE(layout.find("TCombobox.downarrow"), std::string::npos) << layout;
  std::string elements = gui.tcl("ttk::style", "element", "names").str();
  EXPECT_NE(elements.find("TCombobox.downarrow"), std::string::npos);

  // The drop-down list takes its colours from the option database.
  MainWindowSend1& w = token_form();
  std::string list = gui.tcl("ttk::combobox::PopdownWindow", w.dropdown.path()).str() + ".f.l";
  EXPECT_EQ(gui.tcl(list, "cget", "-background").str(), "#121212");
  EXPECT_EQ(gui.tcl(list, "cget", "-foreground").str(), "grey");
  EXPECT_EQ(gui.tcl(list, "cget", "-selectbackground").str(), "white");
  EXPECT_EQ(gui.tcl(list, "cget", "-selectforeground").str(), "#121212");

  // The arrow element exists once per run: a later wallet entry says so and still draws the selector.
  screens::log_out(app());
  tk::theme_use(gui.interp(), "clam");
  testing::internal::CaptureStdout();
  sign_in();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "er\n");
  EXPECT_EQ(tk::theme_in_use(gui.interp()), "classic");
  EXPECT_EQ(token_form().dropdown.get(), "USDC (USDC)");
}

TEST_F(TokenForm, AChoiceShowsTheTokenAndReadsBothBalances) {
  wallet.token_balances[kUsdt] = token("1.5", 6);
  wallet.token_balances[kUsdtSecond] = token("2.25", 6);
  wallet.token_balances[kWbtc] = token("0.12345678", 8);
  MainWindowSend1& w = open_form();
  type(w.entry_1, "1");
  type(w.entry_2, kAlice);
  ASSERT_TRUE(send_enabled(w));
  click(w.button_11);
  ASSERT_TRUE(w.button_disabled);

  wallet.balances.ether = ether("2");
  choose(w, "Tether (USDT)");
  EXPECT_EQ(icon(w), w.images.at("image_14.png").name());
  EXPECT_EQ(text(w.available), "3.75") << "both USDT contracts";
  EXPECT_EQ(w.entry_1.get(), "");
  EXPECT_EQ(w.entry_2.get(), "");
  EXPECT_EQ(message(w), "");
  EXPECT_FALSE(w.fee());
  EXPECT_FALSE(w.button_disabled) << "a choice ends the refresh cooldown";
  EXPECT_EQ(w.eth_balance, ether("2"));
  // The amount may reach the sum of both contracts, in the token's own decimals.
  EXPECT_TRUE(w.on_validate_input("3.75"));
  EXPECT_FALSE(w.on_validate_input("3.750001"));
  EXPECT_FALSE(w.on_validate_input("1.0000001"));

  choose(w, "Wrapped BTC (WBTC)");
  EXPECT_EQ(icon(w), w.images.at("image_12.png").name());
  EXPECT_EQ(text(w.available), "0.12345678");
  EXPECT_TRUE(w.on_validate_input("0.00000001"));
  EXPECT_FALSE(w.on_validate_input("0.000000001"));

  // A token whose balance cannot be read shows 0; nothing but zeros can be typed, and zero sends nothing.
  // Never the previous token's figures: WBTC's balance and decimals would let 0.1 pass.
  choose(w, "SHIBA INU (SHIB)");
  EXPECT_EQ(text(w.available), "0");
  EXPECT_TRUE(w.on_validate_input("0"));
  EXPECT_FALSE(w.on_validate_input("1"));
  EXPECT_FALSE(w.on_validate_input("0.1"));
  type(w.entry_2, kAlice);
  type(w.entry_1, "0");
  EXPECT_FALSE(send_enabled(w));
}

TEST_F(TokenForm, AChoiceReadsOffTheEventLoopAndTheLatestChoiceWins) {
  wallet.token_balances[kUsdt] = token("1.5", 6);
  wallet.token_balances[kUsdtSecond] = token("2.25", 6);
  wallet.token_balances[kWbtc] = token("0.12345678", 8);
  MainWindowSend1& w = open_form();
  type(w.entry_1, "1");
  type(w.entry_2, kAlice);
  ASSERT_TRUE(send_enabled(w));
  const int estimates = wallet.estimates;

  // WBTC's balance read is held in flight: the form changes at once, the balance when the answer comes.
  wallet.hold_token_reads(kWbtc);
  wallet.balances.ether = ether("2");
  w.dropdown.set("Wrapped BTC (WBTC)");
  gui.event(w.dropdown, "<<ComboboxSelected>>");
  gui.settle();
  EXPECT_EQ(icon(w), w.images.at("image_12.png").name());
  EXPECT_EQ(w.entry_1.get(), "");
  EXPECT_EQ(w.entry_2.get(), "");
  EXPECT_EQ(message(w), "");
  EXPECT_EQ(text(w.available), "12.5") << "the balance text changes when the answer arrives";
  EXPECT_FALSE(send_enabled(w));
  EXPECT_GT(tk::background_jobs_in_flight(), 0u);

  // The window keeps handling events meanwhile. Nothing but zeros can be typed, and even a pasted amount
  // starts no estimate and no press sends for a token whose balance and decimals are not known yet.
  gui.type(w.entry_2, kAlice);
  gui.type(w.entry_1, "0");
  gui.settle();
  EXPECT_EQ(w.address(), std::optional<std::string>(kAlice)) << "typed and judged";
  EXPECT_EQ(w.entry_1.get(), "0");
  EXPECT_FALSE(w.on_validate_input("0.1"));
  w.entry_1.set("1");
  w.check();
  w.send_erc20_token();
  gui.settle();
  EXPECT_FALSE(send_enabled(w));
  EXPECT_EQ(wallet.estimates, estimates);
  EXPECT_EQ(wallet.presses, 0);

  // A second choice made meanwhile wins: the held WBTC answer, when it comes, is dropped.
  w.dropdown.set("Tether (USDT)");
  gui.event(w.dropdown, "<<ComboboxSelected>>");
  ASSERT_TRUE(gui.run_until([&] { return text(w.available) == "3.75"; }));
  EXPECT_EQ(icon(w), w.images.at("image_14.png").name());
  EXPECT_EQ(w.eth_balance, ether("2"));
  wallet.balances.ether = ether("3");
  wallet.release_token_reads();
  gui.drain();
  EXPECT_EQ(text(w.available), "3.75");
  EXPECT_EQ(w.eth_balance, ether("2"));
  EXPECT_TRUE(w.on_validate_input("3.75"));
  EXPECT_FALSE(w.on_validate_input("0.0000001")) << "USDT's decimals, not WBTC's";
  EXPECT_EQ(w.entry_1.get(), "");
  EXPECT_FALSE(send_enabled(w));
  type(w.entry_2, kAlice);
  type(w.entry_1, "1");
  EXPECT_TRUE(send_enabled(w));
  EXPECT_EQ(wallet.estimated.back(), (Transfer{kAlice, "1", kUsdt, 0}));
}

TEST_F(TokenForm, TheFeeIsEstimatedForTheTokenShownAndMustBeCoveredByEther) {
  wallet.token_balances[kUsdt] = token("100", 6);
  wallet.current_ether_price = usd(3700);
  wallet.estimator = [](const std::string&, const std::string&, const std::string&) {
    return estimate(61700, "20");  // 0.001234 ether
  };
  MainWindowSend1& w = open_form();
  type(w.entry_2, kAlice);
  type(w.entry_1, "2.5");
  EXPECT_EQ(message(w), "Estimated fee: 0.001234 ~ 4.57 USD");
  EXPECT_EQ(colour(w), "#1ACD8D");
  EXPECT_TRUE(send_enabled(w));

  choose(w, "Tether (USDT)");
  wallet.current_ether_price = engine::Price::none();
  type(w.entry_2, kAlice);
  type(w.entry_1, "2.5");
  EXPECT_EQ(message(w), "Estimated fee: 0.001234");
  const std::vector<Transfer> expected = {{kAlice, "2.5", kUsdc, 0}, {kAlice, "2.5", kUsdt, 0}};
  EXPECT_EQ(wallet.estimated, expected);

  // A fee above the Ether balance, and one exactly equal to it.
  wallet.balances.ether = ether("0.001233");
  choose(w, "Tether (USDT)");
  type(w.entry_2, kAlice);
  type(w.entry_1, "1");
  EXPECT_EQ(message(w), "ETH balance is too low");
  EXPECT_EQ(colour(w), "#D03939");
  EXPECT_FALSE(send_enabled(w));
  wallet.balances.ether = ether("0.001234");
  choose(w, "Tether (USDT)");
  type(w.entry_2, kAlice);
  type(w.entry_1, "1");
  EXPECT_TRUE(send_enabled(w));

  // A failed estimate, the pair (0, 0), is no fee: it says so and Send stays off, and every change asks again.
  wallet.estimator = [](const std::string&, const std::string&, const std::string&) {
    return engine::FeeEstimate{};
  };
  testing::internal::CaptureStdout();
  type(w.entry_1, "0");
  EXPECT_EQ(message(w), "Fee estimate failed!");
  EXPECT_EQ(colour(w), "#D03939");
  EXPECT_FALSE(send_enabled(w));
  int asked = wallet.estimates;
  retype(w.entry_1, "5");
  EXPECT_GT(wallet.estimates, asked);
  w.send_erc20_token();
  gui.drain();
  EXPECT_TRUE(wallet.sent.empty());
  testing::internal::GetCapturedStdout();
}

TEST_F(TokenForm, SendingShowsTheSentPageOnceAndAFailureEmptiesTheForm) {
  wallet.token_balances[kUsdt] = token("100", 6);
  MainWindowSend1& w = open_form();
  choose(w, "Tether (USDT)");
  type(w.entry_1, "8.2");
  type(w.entry_2, kBob);
  wallet.hold_transfers();
  gui.click(w.button_7.button());
  gui.click(w.button_7.button());
  EXPECT_FALSE(send_enabled(w)) << "off while the transfer is in flight";
  wallet.release_transfers();
  gui.drain();
  EXPECT_EQ(wallet.presses, 1);
  EXPECT_EQ(wallet.sent, (std::vector<Transfer>{{kBob, "8.2", kUsdt, 21000}}));
  EXPECT_EQ(visible(), "MainWindowSend3");
  EXPECT_EQ(w.entry_1.get(), "");
  EXPECT_EQ(w.entry_2.get(), "");
  EXPECT_EQ(message(w), "");
  EXPECT_FALSE(send_enabled(w));

  app().show_frame("MainWindowSend1");
  wallet.fail_send = true;
  type(w.entry_1, "1");
  type(w.entry_2, kBob);
  click(w.button_7.button());
  gui.settle();
  EXPECT_EQ(message(w), "Error!");
  EXPECT_EQ(colour(w), "#D03939");
  EXPECT_EQ(w.entry_1.get(), "");
  EXPECT_EQ(w.entry_2.get(), "");
  EXPECT_FALSE(send_enabled(w));
  EXPECT_EQ(visible(), "MainWindowSend1");
  EXPECT_EQ(wallet.sent.size(), 1u);
}

TEST_F(TokenForm, RefreshReadsTheChosenTokenUnderACooldown) {
  MainWindowSend1& w = open_form();
  type(w.entry_1, "1");
  type(w.entry_2, kAlice);
  wallet.token_balances[kUsdc] = token("20", 6);
  click(w.button_11);
  EXPECT_EQ(text(w.available), "20.0");
  EXPECT_EQ(w.entry_1.get(), "");
  EXPECT_EQ(w.entry_2.get(), "");
  EXPECT_EQ(state(w.button_11), "disabled");
  EXPECT_EQ(tooltip_text(w.button_11), "Refresh available balance");
  wallet.token_balances[kUsdc] = token("30", 6);
  w.refresh();
  EXPECT_EQ(text(w.available), "20.0") << "not during the cooldown";
  ASSERT_EQ(expire(gui, w, fast_timings().refresh_cooldown_ms), 1);
  click(w.button_11);
  EXPECT_EQ(text(w.available), "30.0");
}

}  // namespace
}  // namespace corvelle::test

namespace corvelle::test {
namespace {

// Recipients that would burn what they are sent are no recipients: the zero address on both forms, and the
// chosen token's own contract on the token form (another token's contract is an address like any other).
TEST_F(TokenForm, RecipientsThatBurnTheFundsAreInvalid) {
  wallet.token_balances[kUsdt] = token("100", 6);
  MainWindowSend1& w = open_form();
  const std::string zero = "0x" + std::string(40, '0');
  const struct {
    const char* token;
    std::string typed;
    bool accepted;
  } cases[] = {
      {"USDC (USDC)", zero, false},
      {"USDC (USDC)", kUsdc, false},
      {"USDC (USDC)", eth::to_checksum(std::string_view(kUsdc)), false},
      {"Tether (USDT)", kUsdt, false},
      {"Tether (USDT)", kUsdc, true},
      {"USDC (USDC)", kAlice, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.token) + " to " + c.typed);
    choose(w, c.token);
    type(w.entry_1, "1");
    type(w.entry_2, c.typed);
    gui.drain();
    EXPECT_EQ(send_enabled(w), c.accepted);
    if (!c.accepted) EXPECT_EQ(message(w), "Invalid Address");
  }
  EXPECT_EQ(wallet.estimated.size(), 2u) << "no estimate for a burning recipient";
}

}  // namespace
}  // namespace corvelle::test
