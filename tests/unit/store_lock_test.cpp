// Two copies of the program saving in one folder: every save holds the store's lock from its read to its rename,
// and what a save finds under the lock (a name taken meanwhile, a profile changed meanwhile, a key file that no
// longer holds the key in use) decides whether it writes at all. Also: the key file and the store are used only
// as regular files of this user, never through a link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "crypto/fernet.h"
#include "engine/engine.h"
#include "support/paths.h"
#include "support/store_files.h"
#include "support/store_sample.h"

namespace corvelle::engine {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using test::kBob;
using test::kFox;
using test::failure_of;
using test::offline_settings;
using test::snapshot;
using test::TempDir;
using test::users;

// Far longer than any save takes on a loaded machine: a save in these tests never gives up by accident.
constexpr milliseconds kPatient{120000};

// The reason of the SaveRefused that `f` raises; fails the test when it raises none or another failure.
template <class F>
std::optional<SaveRefused::Reason> refusal_of(F&& f) {
  try {
    f();
  } catch (const SaveRefused& e) {
    return e.reason();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "not a refusal: " << e.what();
    return std::nullopt;
  }
  ADD_FAILURE() << "no refusal";
  return std::nullopt;
}

// A second copy of the program: registers `count` names "<prefix><i>" one save at a time, once the parent closes
// `start`; its exit status is the number of saves that succeeded.
[[noreturn]] void register_in_child(const fs::path& dir, const std::string& prefix, int count, int start) {
  int saved = 0;
  try {
    Engine engine(offline_settings(), dir);
    engine.set_store_lock_wait(kPatient);
    char c;
    (void)::read(start, &c, 1);
    for (int i = 0; i < count; ++i) {
      try {
        engine.save_new_user(users({{prefix + std::to_string(i), kBob}}));
        ++saved;
      } catch (...) {
      }
    }
  } catch (...) {
  }
  ::_exit(saved);
}

TEST(StoreLock, TwoProcessesRegisteringAtOnceKeepEveryProfile) {
  TempDir dir;
  { Engine first(offline_settings(), dir.path()); }  // the key file, before both copies start
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  pid_t children[2];
  const char* prefixes[2] = {"a", "b"};
  for (int i = 0; i < 2; ++i) {
    children[i] = ::fork();
    ASSERT_GE(children[i], 0);
    if (children[i] == 0) {
      ::close(start[1]);
      register_in_child(dir.path(), prefixes[i], 40, start[0]);
    }
  }
  ::close(start[0]);
  ::close(start[1]);  // both go
  int succeeded = 0;
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    succeeded += WEXITSTATUS(status);
  }
  EXPECT_EQ(succeeded, 80);
  const UserMap stored = Engine(offline_settings(), dir.path()).load_user_data();
  EXPECT_EQ(stored.size(), 80u);
  for (const char* prefix : prefixes) {
    for (int i = 0; i < 40; ++i) EXPECT_TRUE(stored.contains(prefix + std::to_string(i))) << prefix << i;
  }
}

// What another copy stored meanwhile is read under the lock: a registration of a name that now has a profile,
// complete or not, writes nothing, and neither does a password change judged against a profile since changed.
TEST(StoreLock, ASaveRefusesWhatAnotherCopyChangedMeanwhile) {
  struct Case {
    const char* name;
    std::function<void(Engine& other, const fs::path& dir)> meanwhile;
    std::function<void(Engine& run, const StoreJson& as_read)> save;
    SaveRefused::Reason reason;
  };
  const Case cases[] = {
      {"name registered by the other copy",
       [](Engine& other, auto&) { other.save_new_user(users({{"carol", kFox}})); },
       [](Engine& run, auto&) { run.save_new_user(users({{"carol", kBob}})); }, SaveRefused::Reason::name_taken},
      {"name of an incomplete profile",
       [](Engine& other, auto& dir) {
         test::write_text(dir / "user_data.json",
                          other.encrypt_data(R"({"registered_user": {"bob": {"password": "hunter2", "mnemonic": )"
                                             R"("m", "private_key": "k", "address": "a"}, "carol": {}}})"));
       },
       [](Engine& run, auto&) { run.save_new_user(users({{"carol", kBob}})); }, SaveRefused::Reason::name_taken},
      {"password changed by the other copy",
       [](Engine& other, auto&) {
         other.set_log_username("bob");
         other.set_log_user_new_password("changed there");
       },
       [](Engine& run, auto& as_read) { run.set_log_user_new_password("changed here", as_read); },
       SaveRefused::Reason::profile_changed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Engine run(offline_settings(), dir.path());
    Engine other(offline_settings(), dir.path());
    run.save_user_data(users({{"bob", kBob}}));
    run.set_log_username("bob");
    // The run judges the change against the profile as it reads it now; the other copy acts after that read.
    const StoreJson as_read = run.get_log_user_profile();
    c.meanwhile(other, dir.path());
    const auto before = snapshot(dir.path());
    EXPECT_EQ(refusal_of([&] { c.save(run, as_read); }), c.reason);
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

// Names no other copy took, and a change judged against the profile as it still is, are saved.
TEST(StoreLock, ASaveOfWhatNobodyChangedGoesThrough) {
  TempDir dir;
  Engine run(offline_settings(), dir.path());
  Engine other(offline_settings(), dir.path());
  run.save_new_user(users({{"bob", kBob}}));
  other.save_new_user(users({{"carol", kFox}}));
  run.set_log_username("bob");
  run.set_log_user_new_password("new one", run.get_log_user_profile());
  UserRecord bob2 = kBob;
  bob2.password = "new one";
  EXPECT_EQ(other.load_user_data(), users({{"bob", bob2}, {"carol", kFox}}));
}

// The key file changes under a running engine (moved away and another written, removed, made a link): the next
// save writes nothing, since no key file would open what it wrote. The same key written again is still the key.
TEST(StoreLock, ASaveWritesNothingWhenTheKeyFileNoLongerHoldsTheKey) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& dir)> change;
    bool saved;
  };
  const Case cases[] = {
      {"replaced by another key",
       [](auto& dir) {
         fs::rename(dir / "encryption_key.key", dir / "backup.key");
         test::write_text(dir / "encryption_key.key", crypto::Fernet::generate_key());
       },
       false},
      {"removed", [](auto& dir) { fs::remove(dir / "encryption_key.key"); }, false},
      {"not a key", [](auto& dir) { test::write_text(dir / "encryption_key.key", "garbage"); }, false},
      {"a link to the same key",
       [](auto& dir) {
         fs::rename(dir / "encryption_key.key", dir / "kept.key");
         fs::create_symlink("kept.key", dir / "encryption_key.key");
       },
       false},
      {"the same key written anew",
       [](auto& dir) {
         const std::string key = test::read_text(dir / "encryption_key.key");
         fs::remove(dir / "encryption_key.key");
         test::write_text(dir / "encryption_key.key", key);
         fs::permissions(dir / "encryption_key.key", fs::perms::owner_read | fs::perms::owner_write);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Engine engine(offline_settings(), dir.path());
    engine.save_user_data(users({{"bob", kBob}}));
    c.change(dir.path());
    const auto before = snapshot(dir.path());
    if (c.saved) {
      engine.save_user_data(users({{"carol", kFox}}));
      EXPECT_EQ(engine.load_user_data(), users({{"bob", kBob}, {"carol", kFox}}));
    } else {
      EXPECT_EQ(refusal_of([&] { engine.save_user_data(users({{"carol", kFox}})); }),
                SaveRefused::Reason::key_replaced);
      EXPECT_EQ(snapshot(dir.path()), before);
    }
  }
}

// Another process holds the lock: a save waits its bounded time, then gives up and writes nothing; one that waits
// long enough goes through once the other lets go.
TEST(StoreLock, ASaveGivesUpAfterItsWaitWhileAnotherProcessHoldsTheLock) {
  TempDir dir;
  Engine engine(offline_settings(), dir.path());
  engine.save_user_data(users({{"bob", kBob}}));
  int held[2], release[2];
  ASSERT_EQ(::pipe(held), 0);
  ASSERT_EQ(::pipe(release), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(held[0]);
    ::close(release[1]);
    test::HeldStoreLock lock(dir.path());
    (void)::write(held[1], "x", 1);
    char c;
    (void)::read(release[0], &c, 1);  // until the parent closes its end
    ::_exit(0);
  }
  ::close(held[1]);
  ::close(release[0]);
  char c;
  ASSERT_EQ(::read(held[0], &c, 1), 1);

  engine.set_store_lock_wait(milliseconds(50));
  const auto before = snapshot(dir.path());
  std::string message;
  EXPECT_EQ(refusal_of([&] {
              try {
                engine.save_user_data(users({{"carol", kFox}}));
              } catch (const std::exception& e) {
                message = e.what();
                throw;
              }
            }),
            SaveRefused::Reason::store_busy);
  EXPECT_NE(message.find("user_data.json.lock"), std::string::npos) << message;
  EXPECT_EQ(snapshot(dir.path()), before);

  engine.set_store_lock_wait(kPatient);
  std::thread saver([&] { engine.save_user_data(users({{"carol", kFox}})); });
  ::close(release[1]);
  saver.join();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(engine.load_user_data(), users({{"bob", kBob}, {"carol", kFox}}));
}

// A lock file that is not ours (another user's that anybody may write, held by its owner, would make every save
// "busy" for ever) stops the save at once, by name, and nothing is written.
TEST(StoreLock, ALockFileThatIsNotOursIsRefusedByName) {
  for (const test::ForeignLockFile& c : test::foreign_lock_files) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && ::geteuid() != 0) continue;
    TempDir dir;
    Engine engine(offline_settings(), dir.path());
    engine.save_user_data(users({{"bob", kBob}}));
    const fs::path lock = dir / std::string(store_lock_path);
    c.make(lock);
    const int holder = ::open(lock.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    engine.set_store_lock_wait(milliseconds(50));
    const auto before = snapshot(dir.path());
    std::string message;
    try {
      engine.save_user_data(users({{"carol", kFox}}));
      ADD_FAILURE() << "saved";
    } catch (const SaveRefused& e) {
      ADD_FAILURE() << "taken for a busy store: " << e.what();
    } catch (const std::runtime_error& e) {
      message = e.what();
    }
    EXPECT_NE(message.find(std::string("user_data.json.lock") + c.says), std::string::npos) << message;
    EXPECT_EQ(snapshot(dir.path()), before);
    ::close(holder);
  }
}

// ---- The key file and the store as files --------------------------------------------------------------------

TEST(OwnFiles, AKeyFileThatIsALinkOrAnotherUsersStopsTheStart) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& dir)> arrange;
    const char* expected;
  };
  const Case cases[] = {
      {"a link to a key",
       [](auto& dir) {
         fs::rename(dir / "encryption_key.key", dir / "elsewhere.key");
         fs::create_symlink("elsewhere.key", dir / "encryption_key.key");
       },
       "encryption_key.key is a symbolic link"},
      {"another user's", [](auto& dir) { ASSERT_EQ(::chown((dir / "encryption_key.key").c_str(), 4321, 4321), 0); },
       "encryption_key.key belongs to another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "another user's" && ::geteuid() != 0) continue;  // only root can give files away
    TempDir dir;
    { Engine first(offline_settings(), dir.path()); }
    c.arrange(dir.path());
    const auto before = snapshot(dir.path());
    const std::string message = failure_of([&] { Engine(offline_settings(), dir.path()); });
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

// A key file others may read is made the owner's alone, and one line on standard error says so.
TEST(OwnFiles, AKeyFileOthersMayReadIsMadePrivate) {
  const fs::perms modes[] = {fs::perms(0644), fs::perms(0640), fs::perms(0604), fs::perms(0600), fs::perms(0400)};
  for (fs::perms mode : modes) {
    SCOPED_TRACE(static_cast<int>(mode));
    TempDir dir;
    { Engine first(offline_settings(), dir.path()); }
    fs::permissions(dir / "encryption_key.key", mode);
    testing::internal::CaptureStderr();
    Engine engine(offline_settings(), dir.path());
    const std::string said = testing::internal::GetCapturedStderr();
    const bool exposed = (mode & (fs::perms::group_read | fs::perms::others_read)) != fs::perms::none;
    EXPECT_EQ(fs::status(dir / "encryption_key.key").permissions(), exposed ? fs::perms(0600) : mode);
    if (exposed) {
      EXPECT_NE(said.find((dir / "encryption_key.key").string()), std::string::npos) << said;
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    } else {
      EXPECT_EQ(said, "");
    }
  }
}

TEST(OwnFiles, AStoreOfAnotherUserIsNeitherReadNorWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
  TempDir dir;
  Engine engine(offline_settings(), dir.path());
  engine.save_user_data(users({{"bob", kBob}}));
  ASSERT_EQ(::chown((dir / "user_data.json").c_str(), 4321, 4321), 0);
  const auto before = snapshot(dir.path());
  for (const std::string& message : {failure_of([&] { engine.load_user_data(); }),
                                     failure_of([&] { engine.save_user_data(users({{"carol", kFox}})); })}) {
    EXPECT_NE(message.find("user_data.json belongs to another user"), std::string::npos) << message;
  }
  EXPECT_EQ(snapshot(dir.path()), before);
}

}  // namespace
}  // namespace corvelle::engine
