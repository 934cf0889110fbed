// Background work: answers come back on the event-loop thread, failures travel in the outcome, a released
// owner never hears back, and `update idletasks` inside a handler does not run answers.
#include <atomic>
#include <stdexcept>
#include <thread>

#include "harness.h"
#include "tk/background.h"

namespace corvelle::test {
namespace {

TEST(Background, AnswersOnTheEventLoopThreadWithValueOrFailure) {
  Gui gui;
  tk::Owner owner(gui.interp());
  const auto loop_thread = std::this_thread::get_id();
  std::thread::id work_thread, done_thread;
  int value = 0;
  std::string failure;
  tk::in_background<int>(
      owner, [&] { work_thread = std::this_thread::get_id(); return 42; },
      [&](tk::Outcome<int>& r) { done_thread = std::this_thread::get_id(); value = r.value(); });
  tk::in_background<int>(
      owner, []() -> int { throw std::runtime_error("node down"); },
      [&](tk::Outcome<int>& r) {
        try {
          r.value();
        } catch (const std::exception& e) {
          failure = e.what();
        }
      });
  ASSERT_TRUE(gui.drain());
  EXPECT_EQ(value, 42);
  EXPECT_NE(work_thread, loop_thread);
  EXPECT_EQ(done_thread, loop_thread);
  EXPECT_EQ(failure, "node down");
}

TEST(Background, ReleasedOwnerHearsNothing) {
  Gui gui;
  auto owner = std::make_unique<tk::Owner>(gui.interp());
  std::atomic<bool> may_finish{false};
  bool answered = false;
  tk::in_background<int>(
      *owner, [&] { while (!may_finish) std::this_thread::yield(); return 1; },
      [&](tk::Outcome<int>&) { answered = true; });
  owner.reset();
  may_finish = true;
  ASSERT_TRUE(gui.drain());
  EXPECT_FALSE(answered);
}

TEST(Background, IdleTasksDoNotRunAnswers) {
  Gui gui;
  tk::Owner owner(gui.interp());
  std::atomic<bool> worked{false};
  bool answered = false;
  tk::in_background<int>(owner, [&] { worked = true; return 1; }, [&](tk::Outcome<int>&) { answered = true; });
  while (!worked) std::this_thread::yield();
  // The answer may already be queued; idle work alone must leave it there.
  for (int i = 0; i < 20; ++i) gui.tcl("update", "idletasks");
  EXPECT_FALSE(answered);
  ASSERT_TRUE(gui.drain());
  EXPECT_TRUE(answered);
}

}  // namespace
}  // namespace corvelle::test
