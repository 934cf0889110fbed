// Moving between the wallet screens: every menu button, tab and link of the five screens as the user clicks
// them, the Ether form's reset when it is left, and log-out from each screen (with refresh cooldowns still
// running).
#include "gui/wallet_fixture.h"

namespace corvelle::test {
namespace {

// Centres of the frame's buttons on the canvas.
struct Point {
  int x, y;
};
const Point kDashboardButton{131, 246}, kSendButton{131, 289}, kHistoryButton{132, 332}, kSettingsButton{131, 375};
const Point kLogOut{113, 640}, kEtherTab{509, 86}, kTokenTab{871, 86}, kDashboardLink{689, 468};

// click_at drives a screen through the widget found at a canvas point rather than through the
// screen's members, and keys lists the frames the shell holds.
class WalletNavigation : public WalletTest {
 protected:
  // Clicks what the user sees at a point of the screen `key` (raised first).
  void click_at(const std::string& key, Point p) {
    // Raising the screen here makes each click independent of where the one before it led.
    app().show_frame(key);
    gui.settle();
    tk::Widget w = widget_over(gui, *app().frame(key), p.x, p.y);
    // Inside a helper a failed ASSERT returns from click_at only: no click is made, and the test
    // goes on to its own checks.
    ASSERT_EQ(gui.tcl("winfo", "class", w.path()).str(), "Button") << key << " at " << p.x << "," << p.y;
    gui.click(w);
  }
  std::vector<std::string> keys() {
    std::vector<std::string> out;
    for (const auto& [k, s] : app().frames()) out.push_back(k);
    return out;
  }
};

TEST_F(WalletNavigation, EveryButtonOfEveryScreenLeadsWhereItShould) {
  sign_in();
  struct Case {
    const char* screen;
    Point at;
    const char* shows;  // the screen itself for an inert button
  };
  // MainWindowSend2 belongs to the Ether section, so its Ether tab is inert and its token tab
  // opens MainWindowSend1; MainWindowSend3 mirrors it, with an inert token tab and an Ether tab
  // that opens MainWindowSend.
  const Case cases[] = {
      {"MainWindow", kDashboardButton, "MainWindow"},      {"MainWindow", kSendButton, "MainWindowSend"},
      {"MainWindow", kHistoryButton, "MainWindowH"},       {"MainWindow", kSettingsButton, "MainWindowSet"},
      {"MainWindowSend", kDashboardButton, "MainWindow"},  {"MainWindowSend", kSendButton, "MainWindowSend"},
      {"MainWindowSend", kHistoryButton, "MainWindowH"},   {"MainWindowSend", kSettingsButton, "MainWindowSet"},
      {"MainWindowSend", kEtherTab, "MainWindowSend"},     {"MainWindowSend", kTokenTab, "MainWindowSend1"},
      {"MainWindowSend1", kDashboardButton, "MainWindow"}, {"MainWindowSend1", kSendButton, "MainWindowSend1"},
      {"MainWindowSend1", kHistoryButton, "MainWindowH"},  {"MainWindowSend1", kSettingsButton, "MainWindowSet"},
      {"MainWindowSend1", kEtherTab, "MainWindowSend"},    {"MainWindowSend1", kTokenTab, "MainWindowSend1"},
      {"MainWindowSend2", kDashboardButton, "MainWindow"}, {"MainWindowSend2", kSendButton, "MainWindowSend2"},
      {"MainWindowSend2", kHistoryButton, "MainWindowH"},  {"MainWindowSend2", kSettingsButton, "MainWindowSet"},
      {"MainWindowSend2", kEtherTab, "MainWindowSend2"},   {"MainWindowSend2", kTokenTab, "MainWindowSend1"},
      {"MainWindowSend2", kDashboardLink, "MainWindow"},   {"MainWindowSend3", kDashboardButton, "MainWindow"},
      {"MainWindowSend3", kSendButton, "MainWindowSend3"}, {"MainWindowSend3", kHistoryButton, "MainWindowH"},
      {"MainWindowSend3", kSettingsButton, "MainWindowSet"}, {"MainWindowSend3", kEtherTab, "MainWindowSend"},
      {"MainWindowSend3", kTokenTab, "MainWindowSend3"},   {"MainWindowSend3", kDashboardLink, "MainWindow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.screen) + " -> " + c.shows);
    click_at(c.screen, c.at);
    EXPECT_EQ(visible(), c.shows);
  }
}

TEST_F(WalletNavigation, LeavingTheEtherFormEmptiesItButTheTokenFormKeepsItsState) {
  // Enough for the loop below: 0.5 plus the scripted default fee of 21000 gas at 21 gwei, or
  // 0.000441 ether, stays under 1. Both balances are set before sign_in, which builds the screens.
  wallet.balances.ether = ether("1");
  wallet.token_balances[kUsdc] = token("5", 6);
  sign_in();
  screens::MainWindowSend& e = ether_form();
  screens::MainWindowSend1& k = token_form();
  const std::string available = text(e.eth_balance_text);

  for (Point leave : {kDashboardButton, kHistoryButton, kSettingsButton, kTokenTab}) {
    app().show_frame("MainWindowSend");
    type(e.entry_1, "0.5");
    type(e.entry_2, kAlice);
    // The button must be enabled first, or finding it disabled after the reset would prove
    // nothing.
    ASSERT_EQ(state(e.button_6.button()), "normal");
    // The current section's button and tab do nothing at all.
    click_at("MainWindowSend", kSendButton);
    click_at("MainWindowSend", kEtherTab);
    EXPECT_EQ(e.entry_1.get(), "0.5");
    click_at("MainWindowSend", leave);
    EXPECT_NE(visible(), "MainWindowSend");
    EXPECT_EQ(e.entry_1.get(), "");
    EXPECT_EQ(e.entry_2.get(), "");
    EXPECT_EQ(e.estimated_gas_text.text(), "");
    EXPECT_EQ(state(e.button_6.button()), "disabled");
    EXPECT_EQ(text(e.eth_balance_text), available);
    // The reset covers what the user sees, not all the form holds: the last address and fee can
    // still be read afterwards.
    EXPECT_EQ(e.address(), kAlice);
    EXPECT_TRUE(e.fee());
  }

  app().show_frame("MainWindowSend1");
  type(k.entry_1, "2");
  type(k.entry_2, kBob);
  const std::string fee = k.estimated_gas_text.text();
  click_at("MainWindowSend1", kDashboardButton);
  app().show_frame("MainWindowSend1");
  EXPECT_EQ(k.entry_1.get(), "2");
  EXPECT_EQ(k.estimated_gas_text.text(), fee);
  EXPECT_EQ(state(k.button_7.button()), "normal");
}

TEST_F(WalletNavigation, LogOutFromEveryScreenLeavesOnlyTheTokenFormAlive) {
  auto expected = kOnboardingKeys;
  expected.push_back("MainWindowSend1");
  // The comparison with keys() depends on order, and in sorted order Window10 comes before
  // Window2, unlike in kOnboardingKeys.
  std::sort(expected.begin(), expected.end());
  // Started here because sign_in would otherwise start the shell with the fixture's own timings.
  start(short_timings());
  for (const char* from : {"MainWindow", "MainWindowSend", "MainWindowSend1", "MainWindowSend2", "MainWindowSend3"}) {
    SCOPED_TRACE(from);
    sign_in();
    // 14 onboarding screens plus 10 signed-in ones. The count stays 24 in later rounds too, as a
    // new token form takes the key of the one that survived.
    EXPECT_EQ(app().frames().size(), 24u);
    // Cooldowns still running when the screens go.
    dashboard().refresh();
    ether_form().refresh();
    token_form().refresh();
    testing::internal::CaptureStdout();
    click_at(from, kLogOut);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(keys(), expected);
    EXPECT_EQ(visible(), "Window");
  }
  // Lets the cooldowns begun before the log-outs run out before new screens are built.
  gui.run_for(after_short_timers);
  sign_in();
  EXPECT_FALSE(dashboard().button_disabled);
  EXPECT_FALSE(ether_form().button_disabled);
  EXPECT_EQ(state(dashboard().button_7), "normal");
  // Each of the five log-outs left one token form behind, and the next sign_in replaced it under
  // its key: four times in the loop and once just above.
  EXPECT_EQ(app().replaced_screens().size(), 5u) << "every earlier token form stays alive, hidden";
}

}  // namespace
}  // namespace corvelle::test
