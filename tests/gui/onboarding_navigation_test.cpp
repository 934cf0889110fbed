// The onboarding screens as a whole: what start-up registers and shows, and where every button of every
// onboarding screen leads when the user clicks it where it is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "gui/onboarding.h"
#include "screens/onboarding/window.h"
#include "screens/onboarding/window11.h"
#include "screens/onboarding/window12.h"
#include "screens/onboarding/window5.h"
#include "screens/onboarding/window6.h"
#include "screens/onboarding/window6_2.h"

namespace corvelle::test {
namespace {

// Centre of a button placed at (x, y) with the given size.
struct Click {
  double x, y;
};
Click centre(double x, double y, double w, double h) { return {x + w / 2, y + h / 2}; }

TEST(OnboardingScreens, StartUpRegistersTheFourteenScreensAndShowsSignIn) {
  Gui gui;
  Onboarding t(gui);
  std::vector<std::string> keys;
  for (const auto& [key, s] : t.app.frames()) keys.push_back(key);
  auto expected = kOnboardingKeys;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(t.visible(), "Window");
  // The engine made the run's wallet while the recovery-phrase page was built.
  EXPECT_TRUE(t.engine.get_mnemonic().has_value());
}

TEST(OnboardingScreens, EveryButtonLeadsWhereItSays) {
  Gui gui;
  Onboarding t(gui);
  const Click create_account = centre(485, 644, 110, 32);
  const Click intro_back = centre(340, 509, 194, 56), intro_next = centre(546, 509, 194, 56);

  // Sign-in and the three introduction pages, forth and back; what was typed on sign-in stays.
  auto& sign_in = t.screen<screens::Window>("Window");
  sign_in.entry_2.insert(0, "typed");
  struct Step {
    Click where;
    const char* shows;
  };
  const std::vector<Step> carousel = {
      {create_account, "Window2"}, {intro_back, "Window"},  {create_account, "Window2"}, {intro_next, "Window4"},
      {intro_back, "Window2"},     {intro_next, "Window4"}, {intro_next, "Window3"},     {intro_back, "Window4"},
      {intro_next, "Window3"},     {intro_next, "Window5"}};
  for (const Step& s : carousel) {
    t.click_at(s.where.x, s.where.y);
    EXPECT_EQ(t.visible(), s.shows) << "after a click at " << s.where.x << "," << s.where.y;
  }
  EXPECT_EQ(sign_in.entry_2.get(), "typed");

  // The registration steps: Back from each, then on.
  const Click step_back = centre(340, 583.7, 194, 56), step_next = centre(546, 583.7, 194, 56);
  t.click_at(step_back.x, step_back.y);
  EXPECT_EQ(t.visible(), "Window3");
  t.click_at(intro_next.x, intro_next.y);
  t.screen<screens::Window5>("Window5").entry_1.insert(0, "carol");
  t.click_at(step_next.x, step_next.y);
  EXPECT_EQ(t.visible(), "Window6");
  gui.type(t.screen<screens::Window6>("Window6").entry_1, "Abcdefg1");
  t.click_at(step_back.x, step_back.y);
  EXPECT_EQ(t.visible(), "Window5");
  t.click_at(step_next.x, step_next.y);
  t.click_at(step_next.x, step_next.y);
  EXPECT_EQ(t.visible(), "Window6_2");
  t.click_at(step_back.x, step_back.y);
  EXPECT_EQ(t.visible(), "Window6");
  t.click_at(step_next.x, step_next.y);
  gui.type(t.screen<screens::Window6_2>("Window6_2").entry_1, "Abcdefg1");
  t.click_at(step_next.x, step_next.y);
  EXPECT_EQ(t.visible(), "Window7");

  // The choice: restore leads to the restore screen, which has no way back; new wallet to the tick box pair.
  t.click_at(750, 384);
  EXPECT_EQ(t.visible(), "Window8");
  t.app.show_frame("Window7");
  t.click_at(330, 384);
  EXPECT_EQ(t.visible(), "Window9");
  const Click tick = centre(371, 495, 24, 24), go_on = centre(340, 583.7, 400, 56);
  const std::vector<Step> pair = {{go_on, "Window9"}, {tick, "Window10"}, {tick, "Window9"},
                                  {tick, "Window10"}, {go_on, "Window11"}};
  for (const Step& s : pair) {
    t.click_at(s.where.x, s.where.y);
    EXPECT_EQ(t.visible(), s.shows);
  }

  // Continue on the phrase page once its wait is over, the check, the wallet-created page, the wallet.
  auto& phrase = t.screen<screens::Window11>("Window11");
  ASSERT_EQ(expire(gui, phrase, fast_timings().continue_delay_ms), 1);
  t.click_at(540, 586);
  EXPECT_EQ(t.visible(), "Window12");
  auto& check = t.screen<screens::Window12>("Window12");
  const auto words = plain(engine::Engine::split_mnemonic(phrase.mnemonic.view()));
  for (std::size_t i = 0; i < 4; ++i) gui.type(check.entries[i], words[std::vector<std::size_t>{3, 6, 8, 11}[i]]);
  t.click_at(540, 461);
  gui.drain();  // the save runs on a worker
  EXPECT_EQ(t.visible(), "Window13");
  t.click_at(540, 535);
  t.finish_entry();
  EXPECT_EQ(t.visible(), "MainWindow");
}

// Resting the pointer on an info button shows its screen's tip; clicking it changes no screen.
TEST(OnboardingScreens, InfoButtonsCarryTheirTips) {
  struct Case {
    const char* screen;
    Click at;
    const char* tip;
  };
  const Case cases[] = {
      {"Window", centre(705, 426, 18, 18), "Type your password"},
      {"Window5", centre(705, 505.7, 18, 18), "Your account username must be\nat least 1 character long"},
      {"Window6", centre(705, 493, 18, 18),
       "Enter your account password.\nPssword must contain 1 numeric character\nor upper case letter"},
      {"Window6_2", centre(705, 505, 18, 18), "Re-enter your password"},
  };
  Gui gui;
  Onboarding t(gui);
  for (const Case& c : cases) {
    t.app.show_frame(c.screen);
    const tk::Widget button = t.widget_at(c.at.x, c.at.y);
    gui.click(button);
    EXPECT_EQ(t.visible(), c.screen);
    gui.leave(button);
    gui.enter(button);
    auto tip_label = [&]() -> std::string {
      for (const std::string& top : button.children()) {
        tk::Widget tip(gui.interp(), top);
        if (!tip.is_mapped()) continue;
        for (const std::string& label : tip.children()) return tk::Widget(gui.interp(), label).cget("-text").str();
      }
      return "";
    };
    ASSERT_TRUE(gui.run_until([&] { return !tip_label().empty(); })) << c.screen;
    EXPECT_EQ(tip_label(), c.tip);
    gui.leave(button);
  }
}

TEST(OnboardingScreens, TheExitLinkClosesTheWindow) {
  Gui gui;
  Onboarding t(gui);
  t.click_at(668 + 35, 644 + 16);
  EXPECT_FALSE(gui.interp().has_main_window());
}

// The phrase page's Continue waits the injected length from the page's construction, then stays enabled. The
// wait is held far longer than building the screens can take, and the test ends it itself; a short one ends by
// the clock.
TEST(OnboardingScreens, ContinueOnThePhrasePageWaitsItsTime) {
  Gui gui;
  const app::Timings timings = fast_timings();
  Onboarding t(gui, SignedIn::opens, timings);
  auto& page = t.screen<screens::Window11>("Window11");
  t.app.show_frame("Window11");
  EXPECT_EQ(page.waiting_timers(), std::vector<int>{timings.continue_delay_ms});
  EXPECT_EQ(page.button_1.cget("-state").str(), "disabled");
  EXPECT_EQ(Onboarding::shows(page, page.button_1), "button_1.png");
  t.click_at(540, 586);
  EXPECT_EQ(t.visible(), "Window11") << "a click before the wait is over does nothing";

  EXPECT_EQ(expire(gui, page, timings.continue_delay_ms), 1);
  EXPECT_EQ(page.button_1.cget("-state").str(), "normal");
  EXPECT_EQ(Onboarding::shows(page, page.button_1), "button_4.png");
  EXPECT_TRUE(page.waiting_timers().empty());
  t.click_at(540, 586);
  EXPECT_EQ(t.visible(), "Window12");
}

TEST(OnboardingScreens, ContinueOnThePhrasePageEndsItsWaitByTheClock) {
  Gui gui;
  app::Timings timings = fast_timings();
  timings.continue_delay_ms = 100;
  const auto built = std::chrono::steady_clock::now();
  Onboarding t(gui, SignedIn::opens, timings);
  auto& page = t.screen<screens::Window11>("Window11");
  ASSERT_TRUE(gui.run_until([&] { return page.button_1.cget("-state").str() == "normal"; }));
  EXPECT_GE(std::chrono::steady_clock::now() - built, std::chrono::milliseconds(timings.continue_delay_ms));
  EXPECT_EQ(Onboarding::shows(page, page.button_1), "button_4.png");
}

}  // namespace
}  // namespace corvelle::test
