// Kill soak of the user store: a process saves profiles one after another and is killed (SIGKILL) at
// random moments, often in the middle of a save; after each kill the store is read as the next start
// would read it. Reports lost profiles, unreadable stores and stray temporary files (each an old copy
// of every profile). Exits 1 when any profile was lost, a store could not be read, a kill left more
// than one temporary, or a start left one behind.
//
//   store_kill_soak_bench [kills = 1000] [seed]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "engine/atomic_file.h"
#include "engine/engine.h"

namespace {

namespace fs = std::filesystem;
using corvelle::engine::Engine;
using corvelle::engine::UserMap;
using corvelle::engine::UserRecord;

corvelle::engine::Settings placeholder_settings() {
  return {"https://node.invalid/v3/0", "explorer-key", "price-key", "https://price.invalid", "https://explorer.invalid",
          "https://help.invalid"};
}

// Profile number i: every text differs from every other profile's.
UserRecord profile(std::size_t i) {
  const std::string n = std::to_string(i);
  return {"password " + n, "phrase " + n, "0x" + std::string(64 - n.size(), 'a') + n,
          "0x" + std::string(40 - n.size(), 'b') + n};
}

// Saves one more profile ("u<count>") at a time, for ever, writing a byte to `done` after each save.
[[noreturn]] void save_forever(const fs::path& dir, int done) {
  try {
    Engine engine(placeholder_settings(), dir);
    for (;;) {
      const std::size_t count = engine.load_user_data().size();
      UserMap one;
      one.put("u" + std::to_string(count), profile(count));
      engine.save_user_data(one);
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

int strays(const fs::path& dir) {
  int n = 0;
  for (const auto& entry : fs::directory_iterator(dir))
    if (corvelle::engine::is_temporary_of(entry.path().filename().string(), "user_data.json")) ++n;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const int kills = argc > 1 ? std::atoi(argv[1]) : 1000;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : std::random_device()();
  std::mt19937 rng(seed);

  char dir_template[] = "/tmp/corvelle-kill-soak-XXXXXX";
  if (!::mkdtemp(dir_template)) {
    std::perror("mkdtemp");
    return 2;
  }
  const fs::path dir = dir_template;

  std::size_t seen = 0, saves = 0, lost = 0, unreadable = 0, wrong = 0;
  int most_strays = 0, kills_leaving_one = 0;
  for (int round = 0; round < kills; ++round) {
    int done[2];
    if (::pipe(done) != 0) return 2;
    const pid_t child = ::fork();
    if (child < 0) return 2;
    if (child == 0) {
      ::close(done[0]);
      save_forever(dir, done[1]);
    }
    ::close(done[1]);
    // Let a few saves finish, then strike at a random moment, often in the middle of the next one.
    int completed = read_bytes(done[0], static_cast<int>(rng() % 3));
    ::usleep(static_cast<useconds_t>(rng() % 3000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    completed += read_bytes(done[0], -1);
    ::close(done[0]);
    saves += static_cast<std::size_t>(completed);

    const int now = strays(dir);
    most_strays = std::max(most_strays, now);
    if (now > 0) ++kills_leaving_one;

    // What the next start reads; its sweep removes the temporary the kill left, counted above.
    try {
      Engine reader(placeholder_settings(), dir);
      const UserMap users = reader.load_user_data();
      if (users.size() < seen + static_cast<std::size_t>(completed)) lost += seen + completed - users.size();
      std::size_t i = 0;
      for (const auto& [name, record] : users) {
        if (name != "u" + std::to_string(i) || !(record == profile(i))) ++wrong;
        ++i;
      }
      seen = std::max(seen, users.size());
    } catch (const std::exception&) {
      ++unreadable;
    }
  }

  { Engine start(placeholder_settings(), dir); }
  const int left_after_start = strays(dir);
  fs::remove_all(dir);

  std::printf("kills %d  saves finished %zu  profiles at the end %zu  seed %u\n", kills, saves, seen, seed);
  std::printf("lost profiles                      %zu\n", lost);
  std::printf("changed or misplaced profiles      %zu\n", wrong);
  std::printf("unreadable stores                  %zu\n", unreadable);
  std::printf("stray files after a kill, at most  %d  (kills that left one: %d)\n", most_strays, kills_leaving_one);
  std::printf("stray files after the next start   %d\n", left_after_start);
  const bool sound = lost == 0 && wrong == 0 && unreadable == 0 && most_strays <= 1 && left_after_start == 0;
  return sound ? 0 : 1;
}
