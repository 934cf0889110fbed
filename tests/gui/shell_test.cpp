// The shell: root window, registry by key, which screen shows, wallet entry and its failure, log-out from a
// button of a screen it destroys, start-up failure, close.
#include <gtest/gtest.h>

#include <algorithm>

#include "gui/harness.h"

namespace corvelle::test {
namespace {

// The shell with stand-in screens under every real key.
class ShellTest : public ::testing::Test {
 protected:
  Gui gui;
  Probe probe;
  AppUnderTest t{gui, fake_registry(probe)};
};

std::vector<std::string> keys(app::MainApplication& app) {
  std::vector<std::string> out;
  for (const auto& [k, s] : app.frames()) out.push_back(k);
  return out;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST_F(ShellTest, StartsWithTheOnboardingScreensAndShowsTheSignInScreen) {
  gui.settle();
  EXPECT_FALSE(t.app.root().is_mapped()) << "the window shows only when the event loop starts";
  EXPECT_EQ(probe.built, std::vector<std::string>{"Window"}) << "the sign-in screen alone until the first drawing";
  // Whoever looks at the registry finds every onboarding screen, built in their order.
  EXPECT_EQ(keys(t.app), sorted(kOnboarding));
  EXPECT_EQ(probe.built, kOnboarding);

  t.app.show_window();
  gui.settle();
  EXPECT_EQ(gui.tcl("wm", "title", ".").str(), "Corvelle");
  EXPECT_EQ(gui.tcl("wm", "resizable", ".").str(), "0 0");
  EXPECT_EQ(t.app.root().width(), 1080);
  EXPECT_EQ(t.app.root().height(), 720);
  EXPECT_EQ(t.app.root().cget("-background").str(), "#0C0C0C");
  // Window13 was built last, yet the sign-in screen is the one on top.
  EXPECT_EQ(visible(gui, t.app), "Window");
}

TEST_F(ShellTest, AfterTheFirstDrawingTheWindowAnswersBetweenTheRemainingScreens) {
  t.app.show_window();
  ASSERT_TRUE(gui.run_until([&] { return probe.built.size() >= 2; }));
  // Something for the event loop to do now (a click, a redraw): it is done before the rest are built.
  tk::Owner owner(gui.interp());
  std::size_t built_when_answered = 0;
  owner.after(0, [&] { built_when_answered = probe.built.size(); });
  ASSERT_TRUE(gui.run_until([&] { return built_when_answered > 0; }));
  EXPECT_LT(built_when_answered, kOnboarding.size());

  const auto in_grid = [&] {
    return gui.tcl("grid", "slaves", t.app.container().path()).to_list().size();
  };
  ASSERT_TRUE(gui.run_until([&] { return in_grid() == kOnboarding.size(); }));
  EXPECT_EQ(probe.built, kOnboarding) << "in their order";
  EXPECT_EQ(visible(gui, t.app), "Window");
}

TEST_F(ShellTest, ShowFrameRaisesByKeyAndAnUnknownKeyChangesNothing) {
  t.app.show_window();
  t.app.show_frame("Window7");
  EXPECT_EQ(visible(gui, t.app), "Window7");
  t.app.show_frame("Window2");
  EXPECT_EQ(visible(gui, t.app), "Window2");
  EXPECT_THROW(t.app.show_frame("MainWindow"), std::out_of_range);
  EXPECT_THROW(t.app.show_frame("window2"), std::out_of_range);
  EXPECT_EQ(visible(gui, t.app), "Window2");
}

TEST_F(ShellTest, WalletEntriesAndLogOutsKeepTheRegistryAsTheUserExpects) {
  t.app.show_window();

  probe.built.clear();
  ASSERT_TRUE(t.app.add_frames());
  EXPECT_EQ(probe.built, kSignedIn);
  EXPECT_EQ(t.app.frames().size(), 24u);
  EXPECT_EQ(visible(gui, t.app), "MainWindowSet3") << "a new screen lies on top until one is raised";
  t.app.show_frame("MainWindow");
  EXPECT_EQ(visible(gui, t.app), "MainWindow");
  screens::Screen* first_send1 = t.app.frame("MainWindowSend1");

  // Log-out from a button of a screen that log-out itself destroys.
  auto* send3 = static_cast<FakeScreen*>(t.app.frame("MainWindowSend3"));
  t.app.show_frame("MainWindowSend3");
  tk::Widget send3_frame = send3->frame();
  gui.click(send3->log_out_button);
  auto after_log_out = kOnboarding;
  after_log_out.push_back("MainWindowSend1");
  EXPECT_EQ(keys(t.app), sorted(after_log_out));
  EXPECT_EQ(visible(gui, t.app), "Window");
  EXPECT_FALSE(send3_frame.exists());
  EXPECT_EQ(probe.alive, 15);

  // Signing in again: all 24 keys, and the first token screen stays alive, hidden.
  ASSERT_TRUE(t.app.add_frames());
  t.app.show_frame("MainWindow");
  EXPECT_EQ(t.app.frames().size(), 24u);
  EXPECT_NE(t.app.frame("MainWindowSend1"), first_send1);
  ASSERT_EQ(t.app.replaced_screens().size(), 1u);
  EXPECT_EQ(t.app.replaced_screens()[0].get(), first_send1);
  EXPECT_TRUE(first_send1->frame().exists());
  EXPECT_EQ(visible(gui, t.app), "MainWindow");

  // Destroying a key that is not registered says so and changes nothing.
  t.app.destroy_window("MainWindowSend");
  testing::internal::CaptureStdout();
  t.app.destroy_window("MainWindowSend");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Window MainWindowSend not found.\n");
  EXPECT_EQ(t.app.frames().size(), 23u);
}

TEST_F(ShellTest, AWalletEntryThatCannotBuildItsScreensLeavesEverythingAsItWas) {
  t.app.show_window();
  ASSERT_TRUE(t.app.add_frames());
  screens::log_out(t.app);
  gui.settle();
  screens::Screen* kept_send1 = t.app.frame("MainWindowSend1");
  auto before = keys(t.app);
  int alive_before = probe.alive;

  for (std::string fail : {"MainWindow", "MainWindowSend2", "MainWindowSet3"}) {
    SCOPED_TRACE(fail);
    probe.fail_key = fail;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(t.app.add_frames());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(fail + " could not read its data"), std::string::npos) << err;
    EXPECT_EQ(keys(t.app), before);
    EXPECT_EQ(t.app.frame("MainWindowSend1"), kept_send1);
    EXPECT_EQ(visible(gui, t.app), "Window");
    EXPECT_EQ(probe.alive, alive_before);
  }
}

TEST(Shell, AScreenThatFailsAtStartUpEndsIt) {
  {
    // The sign-in screen: the window never shows.
    Gui gui;
    Probe probe;
    probe.fail_key = "Window";
    EXPECT_THROW(AppUnderTest(gui, fake_registry(probe)), std::runtime_error);
    gui.settle();
    EXPECT_FALSE(gui.root().is_mapped());
    EXPECT_EQ(probe.alive, 0);
  }
  {
    // A screen built once the window has been drawn: the event loop ends and run() reports the failure (the
    // program's exit status 1).
    Gui gui;
    Probe probe;
    probe.fail_key = "Window11";
    AppUnderTest t(gui, fake_registry(probe));
    try {
      t.app.run();
      ADD_FAILURE() << "run() returned";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("Window11"), std::string::npos) << e.what();
    }
    EXPECT_THROW(gui.tcl("winfo", "exists", "."), tk::TclError) << "the window is gone";
    EXPECT_EQ(probe.built.back(), "Window10") << "the screens before it were built, in their order";
  }
}

TEST_F(ShellTest, CloseAppEndsTheEventLoop) {
  tk::Owner owner(gui.interp());
  owner.after(10, [&] { t.app.close_app(); });
  t.app.run();
  EXPECT_FALSE(gui.interp().has_main_window());
}

}  // namespace
}  // namespace corvelle::test
