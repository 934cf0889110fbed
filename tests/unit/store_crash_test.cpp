// A process killed in the middle of saves never leaves a store with fewer profiles, or one that
// cannot be read.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "engine/engine.h"
#include "support/paths.h"
#include "support/store_files.h"
#include "support/store_sample.h"

namespace corvelle::engine {
namespace {

// Saves one more profile ("u<count>") at a time, for ever.
[[noreturn]] void save_forever(const std::filesystem::path& dir) {
  try {
    Engine engine(test::offline_settings(), dir);
    for (;;) {
      auto count = engine.load_user_data().size();
      engine.save_user_data(test::users({{"u" + std::to_string(count), test::kBob}}));
    }
  } catch (...) {
  }
  ::_exit(2);
}

TEST(StoreCrash, KilledSavesLeaveTheOldOrTheNewStore) {
  test::TempDir dir;
  Engine engine(test::offline_settings(), dir.path());
  engine.save_user_data(test::users({{"u0", test::kBob}}));

  std::mt19937 rng(7);
  std::size_t seen = 1;
  for (int round = 0; round < 50; ++round) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) save_forever(dir.path());
    ::usleep(static_cast<useconds_t>(rng() % 15000));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process ended by itself in round " << round;

    UserMap users;
    ASSERT_NO_THROW(users = engine.load_user_data()) << "round " << round;
    ASSERT_GE(users.size(), seen) << "profiles lost in round " << round;
    std::size_t i = 0;
    for (const auto& [name, record] : users) {
      EXPECT_EQ(name, "u" + std::to_string(i++));
      EXPECT_EQ(record, test::kBob);
    }
    seen = users.size();
  }
  EXPECT_GT(seen, 25u) << "too few saves happened to show anything";
}

}  // namespace
}  // namespace corvelle::engine
