// Each refresh button rests for its own screen's cooldown: the dashboard's (30 s in the program) and the
// transfer forms' (60 s, as the history's: history_screen_test). Each screen is given lengths that differ by far
// more than any test's run, once one way round and once the other, so a screen that took the other's fails.
#include <gtest/gtest.h>

#include "gui/wallet_fixture.h"

namespace corvelle::test {
namespace {

constexpr int kShort = 100;
constexpr int kLong = 600000;  // ten minutes: never over while a test runs

struct Lengths {
  int dashboard_ms, refresh_ms;
};
constexpr Lengths kBothWays[] = {{kShort, kLong}, {kLong, kShort}};

class RefreshCooldowns : public WalletTest {};

TEST_F(RefreshCooldowns, TheDashboardAndTheTransferFormsEachRestForTheirOwnLength) {
  for (const Lengths& l : kBothWays) {
    SCOPED_TRACE("dashboard " + std::to_string(l.dashboard_ms) + " ms, others " + std::to_string(l.refresh_ms));
    timings = fast_timings();
    timings.dashboard_cooldown_ms = l.dashboard_ms;
    timings.refresh_cooldown_ms = l.refresh_ms;
    start();
    sign_in();
    testing::internal::CaptureStdout();
    dashboard().refresh();
    ether_form().refresh();
    token_form().refresh();
    ASSERT_TRUE(dashboard().button_disabled && ether_form().button_disabled && token_form().button_disabled);
    gui.drain();
    testing::internal::GetCapturedStdout();
    // Wait for the short cooldowns to end (the two forms' timers started one after the other); the long one is
    // still running then.
    const bool dashboard_short = l.dashboard_ms == kShort;
    ASSERT_TRUE(gui.run_until(
        [&] {
          return dashboard_short ? !dashboard().button_disabled
                                 : !ether_form().button_disabled && !token_form().button_disabled;
        },
        60000));
    gui.settle();
    EXPECT_EQ(dashboard().button_disabled, !dashboard_short);
    EXPECT_EQ(state(dashboard().button_7), dashboard_short ? "normal" : "disabled");
    EXPECT_EQ(ether_form().button_disabled, dashboard_short);
    EXPECT_EQ(token_form().button_disabled, dashboard_short);
    t.reset();
  }
}

}  // namespace
}  // namespace corvelle::test
