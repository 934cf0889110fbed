// The Ether transfer form: what it shows when built, the amount rule, the recipient field, the fee text and the
// fee reserve, sending (once, and what the form shows), its failures, and the refresh.
#include "gui/wallet_fixture.h"

namespace corvelle::test {
namespace {

using screens::MainWindowSend;

class EtherForm : public WalletTest {
 protected:
  // Signed in with `balance` ether; the form is raised.
  MainWindowSend& open_form(std::string_view balance = "0.1") {
    wallet.balances.ether = ether(balance);
    sign_in();
    app().show_frame("MainWindowSend");
    return ether_form();
  }
  std::string message(MainWindowSend& w) { return w.estimated_gas_text.text(); }
  std::string colour(MainWindowSend& w) { return fill(w.estimated_gas_text.item()); }
  bool send_enabled(MainWindowSend& w) { return state(w.button_6.button()) == "normal"; }
  void type_each(const tk::Entry& e, std::string_view s) {
    for (char c : s) gui.type(e, std::string(1, c));
  }
};

TEST_F(EtherForm, ShowsTheBalanceWithTheStartUpPrice) {
  struct Case {
    const char* balance;
    engine::Price price;
    bool balance_fails;
    const char* text;
  };
  const Case cases[] = {
      {"0.5", usd(300), false, "0.500000 ETH ~ 150.00 USD"},
      {"0.25", engine::Price::not_available(), false, "0.250000 ETH ~ N/A USD"},
      {"0.25", engine::Price::none(), false, "0.250000 ETH ~ N/A USD"},
      {"0.5", usd(300), true, "0.000000 ETH ~ 0.00 USD"},
      {"0.0000015", usd(1), false, "0.000002 ETH ~ 0.00 USD"},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    wallet.balances.ether = ether(c.balance);
    wallet.start_ether_price = c.price;
    wallet.fail_ether_balance = c.balance_fails;
    MainWindowSend w(app().container(), app());
    EXPECT_EQ(text(w.eth_balance_text), c.text);
    EXPECT_EQ(w.entry_1.get(), "");
    EXPECT_EQ(w.entry_2.get(), "");
    EXPECT_EQ(message(w), "");
    EXPECT_FALSE(send_enabled(w));
    EXPECT_EQ(state(w.button_11), "normal");
  }
}

TEST_F(EtherForm, TheAmountHoldsDigitsWithOnePointUpToTheBalance) {
  MainWindowSend& w = open_form("1.5");
  const std::pair<const char*, bool> cases[] = {
      {"", true},       {"0.", true},    {".5", true},   {"1.5", true},   {"0.000000000000000001", true},
      {"0", true},      {".", false},    {"1.2.3", false}, {"-1", false},  {"1e5", false},
      {" 1", false},    {"1,5", false},  {"1.500000000000000001", false},  {"1.6", false},
      {"0.0000000000000000001", false},  {"\xc2\xb2", false},  {"\xd9\xa1", false}};
  for (const auto& [p, ok] : cases) EXPECT_EQ(w.on_validate_input(p), ok) << "\"" << p << "\"";

  // A refused key leaves the entry as it was.
  type(w.entry_1, "1.");
  type(w.entry_1, "7");
  type(w.entry_1, "x");
  type(w.entry_1, "4");
  EXPECT_EQ(w.entry_1.get(), "1.4");
}

TEST_F(EtherForm, TheRecipientIsCheckedShortenedAndNormalised) {
  MainWindowSend& w = open_form();
  type(w.entry_1, "0.05");
  // Key by key: "Invalid Address" until the address is whole; then its shortened form and the fee at once.
  type_each(w.entry_2, kAlice.substr(0, 41));
  EXPECT_EQ(message(w), "Invalid Address");
  EXPECT_EQ(colour(w), "#D03939");
  EXPECT_FALSE(send_enabled(w));
  type(w.entry_2, kAlice.substr(41));
  EXPECT_EQ(w.entry_2.get(), "0xfB6916095ca1df60...a74c37c5d359");
  EXPECT_EQ(w.address(), kAlice);
  EXPECT_EQ(message(w), "Estimated fee: 0.000441 ~ 0.88 USD");
  EXPECT_EQ(colour(w), "#1ACD8D");
  EXPECT_TRUE(send_enabled(w));

  struct Case {
    std::string typed;
    std::string shown;  // "" for an invalid recipient
    std::string address;
  };
  std::string lower = kBob;
  for (char& c : lower) c = static_cast<char>(std::tolower(c));
  std::string wrong_case = kBob;
  wrong_case[2] = 'D';  // "0xDbF0..." breaks the checksum
  const Case cases[] = {
      {lower, "0xdbF03B407c01E7cD...3f8DDDC8C6FB", kBob},
      {kBob.substr(2), "0xdbF03B407c01E7cD...3f8DDDC8C6FB", kBob},
      {wrong_case, "", kBob},
      {"0x1234", "", kBob},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    retype(w.entry_2, c.typed);
    if (c.shown.empty()) {
      EXPECT_EQ(w.entry_2.get(), c.typed);
      EXPECT_EQ(message(w), "Invalid Address");
      EXPECT_FALSE(send_enabled(w));
    } else {
      EXPECT_EQ(w.entry_2.get(), c.shown);
      gui.key_release(w.entry_2, "a");  // and it stays so
      gui.settle();
      EXPECT_EQ(w.entry_2.get(), c.shown);
      EXPECT_TRUE(send_enabled(w));
    }
    EXPECT_EQ(w.address(), c.address);
  }
}

TEST_F(EtherForm, EditsOfTheShortenedRecipient) {
  MainWindowSend& w = open_form();
  type(w.entry_1, "0.05");
  type(w.entry_2, kAlice);
  const std::string shown = w.entry_2.get();

  // Inside the "..." part: undone at once.
  w.entry_2.insert(20, "zz");
  gui.key_release(w.entry_2, "z");
  gui.settle();
  EXPECT_EQ(w.entry_2.get(), shown);
  EXPECT_TRUE(send_enabled(w));

  // Among its first 18 or last 12 characters: no recipient, and the one held stays held.
  w.entry_2.erase(5, 6);
  gui.settle();
  EXPECT_EQ(message(w), "Invalid Address");
  EXPECT_FALSE(send_enabled(w));
  EXPECT_EQ(w.address(), kAlice);

  // Emptied: Send off and the message line cleared (its colour stays).
  w.entry_2.erase(0, "end");
  gui.settle();
  EXPECT_EQ(message(w), "");
  EXPECT_EQ(colour(w), "#D03939");
  EXPECT_FALSE(send_enabled(w));

  // A different address that begins and ends like the one held is a new recipient, not the old one.
  const std::string lookalike = lookalike_of(kAlice);
  ASSERT_EQ(lookalike.substr(0, 18), kAlice.substr(0, 18));
  ASSERT_EQ(lookalike.substr(30), kAlice.substr(30));
  type(w.entry_2, lookalike);
  EXPECT_EQ(w.address(), lookalike);
  click(w.button_6.button());
  ASSERT_EQ(wallet.sent.size(), 1u);
  EXPECT_EQ(wallet.sent[0].to, lookalike);
}

TEST_F(EtherForm, AFeeReserveOfOneAndAHalfFeesStaysInTheWallet) {
  MainWindowSend& w = open_form("0.1");
  type(w.entry_2, kAlice);
  const std::pair<const char*, const char*> cases[] = {
      {"0.1", "0.0993385"}, {"0.0999", "0.0993385"}, {"0.0993386", "0.0993385"}, {"0.0993385", "0.0993385"},
      {"0.05", "0.05"}};
  for (const auto& [typed, left] : cases) {
    SCOPED_TRACE(typed);
    retype(w.entry_1, typed);
    EXPECT_EQ(w.entry_1.get(), left);
    EXPECT_EQ(message(w), "Estimated fee: 0.000441 ~ 0.88 USD");
    EXPECT_TRUE(send_enabled(w));
  }
  click(w.button_6.button());
  ASSERT_EQ(wallet.sent.size(), 1u);
  EXPECT_EQ(wallet.sent[0], (Transfer{kAlice, "0.05", "", 21000}));

  // A balance that cannot even cover the reserve: the typed amount stays, the message line says why and Send
  // stays off.
  MainWindowSend& poor = open_form("0.0006");
  type(poor.entry_2, kAlice);
  type(poor.entry_1, "0.0005");
  EXPECT_EQ(poor.entry_1.get(), "0.0005");
  EXPECT_EQ(message(poor), "ETH balance is too low");
  EXPECT_EQ(colour(poor), "#D03939");
  EXPECT_FALSE(send_enabled(poor));
}

// A node's refusal may carry escape sequences and line breaks: the terminal gets one printable line.
TEST_F(EtherForm, AFeeEstimateFailurePrintsOnePrintableLine) {
  MainWindowSend& w = open_form("1");
  wallet.estimator = [](const std::string&, const std::string&, const std::string&) -> engine::FeeEstimate {
    throw std::invalid_argument("execution reverted\x1b[2J\x1b]0;title\x07\r\nError: forged\x7f\xc2\x85");
  };
  testing::internal::CaptureStdout();
  type(w.entry_2, kAlice);
  type(w.entry_1, "0.2");
  EXPECT_EQ(message(w), "Fee estimate failed!");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: execution reverted?[2J?]0;title???Error: forged??\n");
}

TEST_F(EtherForm, TheFeeIsEstimatedForExactlyWhatTheFormHolds) {
  MainWindowSend& w = open_form("1");
  wallet.current_ether_price = engine::Price::not_available();
  type(w.entry_2, kAlice);
  EXPECT_EQ(wallet.estimates, 0) << "no amount, no estimate";
  type(w.entry_1, "0.2");
  EXPECT_EQ(message(w), "Estimated fee: 0.000441");
  gui.key_release(w.entry_1, "a");  // nothing changed: the estimate held is used
  type(w.entry_1, "5");
  retype(w.entry_2, kBob);
  const std::vector<Transfer> expected = {
      {kAlice, "0.2", "", 0}, {kAlice, "0.25", "", 0}, {kBob, "0.25", "", 0}};
  EXPECT_EQ(wallet.estimated, expected);

  // The node refuses the estimate: no fee is shown and Send stays off until an estimate succeeds.
  wallet.estimator = [](const std::string&, const std::string&, const std::string&) -> engine::FeeEstimate {
    throw std::invalid_argument("execution reverted");
  };
  testing::internal::CaptureStdout();
  type(w.entry_1, "1");
  EXPECT_EQ(message(w), "Fee estimate failed!");
  EXPECT_EQ(colour(w), "#D03939");
  EXPECT_FALSE(send_enabled(w));
  w.send_ethereum();
  gui.drain();
  EXPECT_TRUE(wallet.sent.empty());
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Error: execution reverted"), std::string::npos);

  wallet.estimator = [](const std::string&, const std::string&, const std::string&) {
    return estimate(21000, "1");
  };
  retype(w.entry_1, "0.3");
  EXPECT_EQ(message(w), "Estimated fee: 0.000021");
  EXPECT_TRUE(send_enabled(w));
}

TEST_F(EtherForm, APasteWithoutAKeyIsJudgedLikeTyping) {
  MainWindowSend& w = open_form();
  paste(w.entry_2, kAlice);
  EXPECT_EQ(w.entry_2.get(), "0xfB6916095ca1df60...a74c37c5d359");
  paste(w.entry_1, "0.02");
  EXPECT_TRUE(send_enabled(w));
  // Pasting a second recipient over the first, with no key release: Send uses the one shown.
  w.entry_2.erase(0, "end");
  paste(w.entry_2, kBob);
  click(w.button_6.button());
  ASSERT_EQ(wallet.sent.size(), 1u);
  EXPECT_EQ(wallet.sent[0], (Transfer{kBob, "0.02", "", 21000}));
}

TEST_F(EtherForm, ASentTransferShowsTheSentPageAndEmptiesTheForm) {
  MainWindowSend& w = open_form();
  type(w.entry_1, "0.05");
  type(w.entry_2, kAlice);
  // The transfer runs off the event loop: while it is in flight the window goes on, Send is off, and further
  // clicks and presses send nothing more.
  wallet.hold_transfers();
  gui.click(w.button_6.button());
  EXPECT_FALSE(send_enabled(w));
  gui.click(w.button_6.button());
  w.send_ethereum();
  gui.settle();
  EXPECT_EQ(visible(), "MainWindowSend");
  wallet.release_transfers();
  gui.drain();
  EXPECT_EQ(wallet.presses, 1);
  EXPECT_EQ(wallet.sent, (std::vector<Transfer>{{kAlice, "0.05", "", 21000}}));
  EXPECT_EQ(visible(), "MainWindowSend2");
  EXPECT_EQ(w.entry_1.get(), "");
  EXPECT_EQ(w.entry_2.get(), "");
  EXPECT_EQ(message(w), "");
  EXPECT_FALSE(send_enabled(w));
  // The recipient and its estimate are still held.
  EXPECT_EQ(w.address(), kAlice);
}

// A press whose outcome is unknown says "Error!" and keeps the form (a failed transfer); the next press goes to
// the engine, which settles the first one before it signs anything.
TEST_F(EtherForm, APressAfterAnUnknownOutcomeGoesToTheEngineAgain) {
  MainWindowSend& w = open_form();
  type(w.entry_1, "0.05");
  type(w.entry_2, kAlice);
  wallet.transfer_script = [&](const engine::TransferIntent& i, const engine::FeeEstimate& q) {
    engine::TransferResult r;  // unknown: the reply was lost
    if (wallet.presses == 1) return r;
    r.status = engine::TransferResult::Status::sent;
    r.hash = "0x" + std::string(64, 'b');
    wallet.sent.push_back({i.to, i.amount, i.contract, q.gas});
    return r;
  };
  click(w.button_6.button());
  EXPECT_EQ(message(w), "Error!");
  EXPECT_EQ(colour(w), "#1ACD8D") << "the message keeps the colour it had";
  EXPECT_EQ(w.entry_1.get(), "0.05");
  EXPECT_EQ(visible(), "MainWindowSend");
  EXPECT_TRUE(send_enabled(w));

  click(w.button_6.button());
  ASSERT_EQ(wallet.pressed.size(), 2u);
  EXPECT_TRUE(wallet.pressed[1].same_form(wallet.pressed[0])) << "the same intent, pressed again";
  EXPECT_EQ(wallet.sent.size(), 1u);
  EXPECT_EQ(visible(), "MainWindowSend2");

  // A refusal before anything was signed: "Error!", and the next press starts afresh.
  app().show_frame("MainWindowSend");
  wallet.transfer_script = nullptr;
  wallet.fail_send = true;
  type(w.entry_1, "0.01");
  type(w.entry_2, kBob);
  click(w.button_6.button());
  EXPECT_EQ(message(w), "Error!");
  EXPECT_TRUE(send_enabled(w));
  wallet.fail_send = false;
  click(w.button_6.button());
  EXPECT_EQ(wallet.sent.back(), (Transfer{kBob, "0.01", "", 21000}));
}

TEST_F(EtherForm, RefreshEmptiesTheFormAndReadsPriceAndBalanceUnderACooldown) {
  MainWindowSend& w = open_form("0.1");
  type(w.entry_1, "0.05");
  type(w.entry_2, kAlice);
  wallet.balances.ether = ether("0.5");
  wallet.current_ether_price = usd(300);
  click(w.button_11);
  EXPECT_EQ(w.entry_1.get(), "");
  EXPECT_EQ(w.entry_2.get(), "");
  EXPECT_EQ(message(w), "");
  EXPECT_EQ(text(w.eth_balance_text), "0.500000 ETH ~ 150.00 USD");
  EXPECT_EQ(state(w.button_11), "disabled");
  EXPECT_TRUE(w.on_validate_input("0.5"));
  EXPECT_EQ(tooltip_text(w.button_11), "Refresh available balance");

  ASSERT_EQ(expire(gui, w, fast_timings().refresh_cooldown_ms), 1);
  wallet.current_ether_price = engine::Price::none();
  testing::internal::CaptureStdout();
  click(w.button_11);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Error: "), std::string::npos);
  EXPECT_EQ(text(w.eth_balance_text), "0.500000 ETH ~ N/A USD");

  // A balance that cannot be read: the form is emptied, the old balance stays, the cooldown runs.
  ASSERT_EQ(expire(gui, w, fast_timings().refresh_cooldown_ms), 1);
  type(w.entry_1, "0.05");
  wallet.fail_ether_balance = true;
  testing::internal::CaptureStderr();
  click(w.button_11);
  gui.settle();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(w.entry_1.get(), "");
  EXPECT_EQ(text(w.eth_balance_text), "0.500000 ETH ~ N/A USD");
  EXPECT_TRUE(w.button_disabled);
}

}  // namespace
}  // namespace corvelle::test
