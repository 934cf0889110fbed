// Where every side-bar button, tab and link of the account screens leads, which of them are the inert buttons
// of the current section and tab, and log-out from each screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "gui/account_screens.h"

namespace corvelle::test {
namespace {

struct Target {
  const char* button;
  double x, y;
  std::string shows;  // the screen's own key for an inert button
};

struct ScreenTargets {
  std::string key;
  std::vector<Target> targets;
};

const std::vector<ScreenTargets> kNavigation = {
    {"MainWindowH",
     {{"Dashboard", 78, 236, "MainWindow"},
      {"Send", 78, 279, "MainWindowSend"},
      {"History", 79, 322, "MainWindowH"},
      {"Settings", 78, 365, "MainWindowSet"}}},
    {"MainWindowSet",
     {{"Dashboard", 78, 236, "MainWindow"},
      {"Send", 78, 279, "MainWindowSend"},
      {"History", 79, 322, "MainWindowH"},
      {"Settings", 78, 365, "MainWindowSet"},
      {"tab 1", 334, 68, "MainWindowSet"},
      {"tab 2", 696, 68, "MainWindowSet1"}}},
    {"MainWindowSet1",
     {{"Dashboard", 78, 236, "MainWindow"},
      {"Send", 78, 279, "MainWindowSend"},
      {"History", 79, 322, "MainWindowH"},
      {"Settings", 78, 365, "MainWindowSet1"},
      {"tab 1", 334, 68, "MainWindowSet"},
      {"tab 2", 696, 68, "MainWindowSet1"}}},
    {"MainWindowSet2",
     {{"Dashboard", 78, 236, "MainWindow"},
      {"Send", 78, 279, "MainWindowSend"},
      {"History", 79, 322, "MainWindowH"},
      {"Settings", 78, 365, "MainWindowSet2"},
      {"tab 1", 334, 68, "MainWindowSet"},
      {"tab 2", 696, 68, "MainWindowSet2"}}},
    {"MainWindowSet3",
     {{"Dashboard", 78, 236, "MainWindow"},
      {"Send", 78, 279, "MainWindowSend"},
      {"History", 79, 322, "MainWindowH"},
      {"Settings", 78, 365, "MainWindowSet3"},
      {"tab 1", 334, 68, "MainWindowSet3"},
      {"tab 2", 696, 68, "MainWindowSet1"},
      {"dashboard link", 641, 438, "MainWindow"}}},
};

TEST(AccountNavigation, EveryButtonLeadsWhereItSaysAndTheCurrentOnesDoNothing) {
  Gui gui;
  SignedIn t(gui);
  t.enter();
  for (const ScreenTargets& screen : kNavigation) {
    for (const Target& target : screen.targets) {
      SCOPED_TRACE(screen.key + ": " + target.button);
      t.app.show_frame(screen.key);
      ASSERT_EQ(t.visible(), screen.key);
      gui.click(button_at(*t.app.frame(screen.key), target.x, target.y));
      EXPECT_EQ(t.visible(), target.shows);
    }
  }
}

TEST(AccountNavigation, LogOutFromEachScreenLeavesTheSignInScreenAndTheTokenForm) {
  for (const std::string& key : kAccountScreens) {
    SCOPED_TRACE(key);
    Gui gui;
    SignedIn t(gui, kAlice, short_timings());
    t.enter(key);
    screens::Screen* before = t.app.frame(key);
    const tk::Widget page = before->frame();
    gui.click(log_out_button(*before));
    EXPECT_EQ(t.visible(), "Window");
    EXPECT_EQ(t.keys(), (std::vector<std::string>{"MainWindowSend1", "Window"}));
    EXPECT_FALSE(page.exists());
    // Nothing of the signed-in session stays behind once the event loop has run.
    gui.run_for(after_short_timers);

    // The next wallet entry builds every account screen anew.
    t.enter(key);
    EXPECT_EQ(t.visible(), key);
    for (const std::string& k : kAccountScreens) EXPECT_TRUE(t.app.frame(k)->frame().exists()) << k;
  }
}

}  // namespace
}  // namespace corvelle::test
