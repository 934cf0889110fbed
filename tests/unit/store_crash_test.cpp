// A process killed in the middle of saves never leaves a store with fewer profiles, or one that
// cannot be read, and leaves at most one temporary copy of the store, which the next save or start
// removes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "engine/atomic_file.h"
#include "engine/engine.h"
#include "support/paths.h"
#include "support/store_files.h"
#include "support/store_sample.h"

namespace corvelle::engine {
namespace {

// Saves one more profile ("u<count>") at a time, for ever, writing a byte to `done` after each save.
[[noreturn]] void save_forever(const std::filesystem::path& dir, int done) {
  try {
    Engine engine(test::offline_settings(), dir);
    for (;;) {
      auto count = engine.load_user_data().size();
      engine.save_user_data(test::users({{"u" + std::to_string(count), test::kBob}}));
      if (::write(done, "x", 1) != 1) break;
    }
  } catch (...) {
  }
  ::_exit(2);
}

// Reads `n` bytes (or, with n < 0, everything until the writer is gone); returns how many came.
int read_bytes(int fd, int n) {
  int got = 0;
  char c;
  while ((n < 0 || got < n) && ::read(fd, &c, 1) == 1) ++got;
  return got;
}

// The temporaries of the user store in `dir` (".user_data.json.corvelle-tmp-XXXXXX"), each a copy of the store.
int strays(const std::filesystem::path& dir) {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (is_temporary_of(entry.path().filename().string(), "user_data.json")) ++n;
  return n;
}

TEST(StoreCrash, KilledSavesLeaveTheOldOrTheNewStore) {
  test::TempDir dir;
  Engine engine(test::offline_settings(), dir.path());
  engine.save_user_data(test::users({{"u0", test::kBob}}));

  std::mt19937 rng(7);
  std::size_t seen = 1;
  for (int round = 0; round < 50; ++round) {
    int done[2];
    ASSERT_EQ(::pipe(done), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(done[0]);
      save_forever(dir.path(), done[1]);
    }
    ::close(done[1]);
    // Let a few saves finish, then strike at a random moment, often in the middle of the next one.
    int completed = read_bytes(done[0], static_cast<int>(rng() % 3));
    ::usleep(static_cast<useconds_t>(rng() % 3000));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process ended by itself in round " << round;
    completed += read_bytes(done[0], -1);
    ::close(done[0]);

    UserMap users;
    ASSERT_NO_THROW(users = engine.load_user_data()) << "round " << round;
    // The strike may leave the save under way's temporary; the next save sweeps the earlier ones.
    ASSERT_LE(strays(dir.path()), 1) << "round " << round;
    // Every finished save is there, and at most the one that was under way besides.
    ASSERT_GE(users.size(), seen + completed) << "profiles lost in round " << round;
    ASSERT_LE(users.size(), seen + completed + 1) << "round " << round;
    std::size_t i = 0;
    for (const auto& [name, record] : users) {
      EXPECT_EQ(name, "u" + std::to_string(i++));
      EXPECT_EQ(record, test::kBob);
    }
    seen = users.size();
  }
}

TEST(StoreCrash, StartAndSaveRemoveOnlyTheTemporariesOfDeadWriters) {
  test::TempDir dir;
  { Engine engine(test::offline_settings(), dir.path()); }
  // What a killed save leaves: a temporary nobody holds. Names that merely look alike stay: the user's own
  // hidden files beside the store, and the temporaries of earlier builds, which carried no marker.
  auto stray = [&](const std::string& name) { test::write_text(dir / name, "old copy"); };
  const std::vector<std::string> kept = {".user_data.json.backup",
                                         ".encryption_key.key.backup",
                                         ".user_data.json.2024ok",
                                         ".user_data.json.a1B2c3",
                                         ".user_data.json.tmp",
                                         "user_data.json.corvelle-tmp-a1B2c3",
                                         ".other.json.corvelle-tmp-a1B2c3",
                                         ".user_data.json.corvelle-tmp-a1B2c3~",
                                         ".user_data.json.corvelle-tmp-abc"};
  for (const auto& name : kept) stray(name);
  stray(".user_data.json.corvelle-tmp-a1B2c3");
  stray(".encryption_key.key.corvelle-tmp-Zz9Yy8");
  // A save under way in another process holds a lock on its temporary: it is left alone.
  const auto busy = dir / ".user_data.json.corvelle-tmp-Busy00";
  stray(busy.filename());
  int busy_fd = ::open(busy.c_str(), O_RDONLY);
  ASSERT_GE(busy_fd, 0);
  ASSERT_EQ(::flock(busy_fd, LOCK_EX), 0);

  { Engine engine(test::offline_settings(), dir.path()); }  // a start
  EXPECT_FALSE(std::filesystem::exists(dir / ".user_data.json.corvelle-tmp-a1B2c3"));
  EXPECT_FALSE(std::filesystem::exists(dir / ".encryption_key.key.corvelle-tmp-Zz9Yy8"));
  EXPECT_TRUE(std::filesystem::exists(busy));
  for (const auto& name : kept) EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;

  Engine engine(test::offline_settings(), dir.path());
  stray(".user_data.json.corvelle-tmp-q7Q7q7");
  engine.save_user_data(test::users({{"bob", test::kBob}}));  // a save
  EXPECT_FALSE(std::filesystem::exists(dir / ".user_data.json.corvelle-tmp-q7Q7q7"));
  EXPECT_EQ(strays(dir.path()), 1) << "only the busy one";
  for (const auto& name : kept) EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;

  ::close(busy_fd);  // that writer is gone now
  engine.save_user_data(test::users({{"carol", test::kBob}}));
  EXPECT_EQ(strays(dir.path()), 0);
  EXPECT_EQ(engine.load_user_data().size(), 2u);
  for (const auto& name : kept) EXPECT_EQ(test::read_text(dir / name), "old copy") << name;
}

}  // namespace
}  // namespace corvelle::engine
