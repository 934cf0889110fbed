// Timer lengths given to a scripted run (CORVELLE_TIMINGS).
#include <gtest/gtest.h>

#include "app/timings.h"

namespace corvelle::test {
namespace {

// Checks the parser of comma-separated name=milliseconds text: empty text yields the defaults,
// named timers are overridden, malformed text throws.
TEST(Timings, DefaultsAndOverrides) {
  app::Timings d = app::Timings::parse("");
  EXPECT_EQ(d.tooltip_delay_ms, 100);
  EXPECT_EQ(d.dashboard_cooldown_ms, 30000);
  EXPECT_EQ(d.refresh_cooldown_ms, 60000);
  EXPECT_EQ(d.continue_delay_ms, 5000);
  EXPECT_EQ(d.estimate_delay_ms, 300);
  EXPECT_EQ(d.seen_delay_ms, 1000);

  // The empty item between the two commas is skipped, zero is accepted, and the unnamed dashboard
  // cooldown keeps its 30000.
  app::Timings t = app::Timings::parse("tooltip=0,continue=50,,refresh=7,estimate=0,seen=0");
  EXPECT_EQ(t.estimate_delay_ms, 0);
  EXPECT_EQ(t.seen_delay_ms, 0);
  EXPECT_EQ(t.tooltip_delay_ms, 0);
  EXPECT_EQ(t.continue_delay_ms, 50);
  EXPECT_EQ(t.refresh_cooldown_ms, 7);
  EXPECT_EQ(t.dashboard_cooldown_ms, 30000);

  // 99999999999 has valid syntax but exceeds the 32-bit range; "sleep" is an unknown name.
  for (const char* bad : {"tooltip", "tooltip=", "tooltip=-1", "tooltip=1x", "sleep=5", "tooltip=99999999999"}) {
    EXPECT_THROW(app::Timings::parse(bad), std::invalid_argument) << bad;
  }
}

}  // namespace
}  // namespace corvelle::test
