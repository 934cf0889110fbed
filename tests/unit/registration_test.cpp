// The pending registration, the run's profiles and the signed-in user's readers.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "engine/engine.h"
#include "support/paths.h"
#include "support/store_files.h"
#include "support/store_sample.h"

namespace corvelle::engine {
namespace {

using test::kBob;
using test::kFox;
using test::TempDir;
using test::users;

class Registration : public testing::Test {
 protected:
  TempDir dir;
  Engine engine{test::offline_settings(), dir.path()};

  // The steps of the onboarding screens up to the save.
  void register_user(const std::string& name, const UserRecord& r) {
    engine.set_username(name);
    engine.set_password(r.password);
    engine.set_pending_wallet(r.mnemonic, r.private_key, r.address);
    engine.save_user_data(engine.set_new_user());
  }
};

TEST_F(Registration, PendingRegistrationStartsEmptyAndKeepsValuesAsGiven) {
  EXPECT_EQ(engine.get_username(), std::nullopt);
  EXPECT_EQ(engine.get_password(), std::nullopt);
  EXPECT_EQ(engine.get_mnemonic(), std::nullopt);
  EXPECT_EQ(engine.get_address(), std::nullopt);
  EXPECT_THROW(engine.set_new_user(), std::runtime_error);  // nothing to make a profile of

  register_user("  padded name ", kFox);
  EXPECT_EQ(engine.get_username(), "  padded name ");
  EXPECT_EQ(engine.get_password(), kFox.password);
  EXPECT_EQ(engine.get_mnemonic(), kFox.mnemonic);
  EXPECT_EQ(engine.get_address(), kFox.address);
  EXPECT_EQ(engine.load_user_data(), users({{"  padded name ", kFox}}));

  engine.clear_pending_wallet();
  EXPECT_EQ(engine.get_mnemonic(), std::nullopt);
  EXPECT_EQ(engine.get_address(), std::nullopt);
  EXPECT_THROW(engine.set_new_user(), std::runtime_error);  // no wallet is stored twice
  EXPECT_EQ(engine.get_username(), "  padded name ");
}

// What a save hands to the store is this registration's profile and nothing else.
TEST_F(Registration, SetNewUserHoldsOnlyThisRegistrationsProfile) {
  engine.set_username("bob");
  engine.set_password("first");
  engine.set_pending_wallet(kBob.mnemonic, kBob.private_key, kBob.address);
  EXPECT_EQ(engine.set_new_user(), users({{"bob", UserRecord{"first", kBob.mnemonic, kBob.private_key, kBob.address}}}));
  engine.set_password("second");
  engine.set_username("carol");
  EXPECT_EQ(engine.set_new_user(), users({{"carol", UserRecord{"second", kBob.mnemonic, kBob.private_key, kBob.address}}}));
  EXPECT_FALSE(std::filesystem::exists(dir / "user_data.json"));  // nothing is written by it
  engine.clear_pending_wallet();
  EXPECT_THROW(engine.set_new_user(), std::runtime_error);
}

// The onboarding screens' steps up to the save, in one engine (one run of the program).
void register_in(Engine& e, const std::string& name, const UserRecord& r) {
  e.set_username(name);
  e.set_password(r.password);
  e.set_pending_wallet(r.mnemonic, r.private_key, r.address);
  e.save_user_data(e.set_new_user());
  e.clear_pending_wallet();
}

// Another copy of the program (or a hand) changes hal's profile after this run registered him; the
// run's next save, whatever its action, writes its own profile over the store as it is then.
TEST(RegistrationSaves, NeverPutBackAProfileAnotherWriterChanged) {
  const std::vector<std::pair<const char*, std::function<void(Engine&)>>> next_actions = {
      {"registration of ivy", [](Engine& e) { register_in(e, "ivy", kFox); }},
      {"password change of bob", [](Engine& e) {
         e.set_log_username("bob");
         e.set_log_user_new_password("bob's new");
       }},
  };
  for (const auto& [action, next] : next_actions) {
    TempDir dir;
    Engine run1(test::offline_settings(), dir.path());
    register_in(run1, "bob", kBob);
    register_in(run1, "hal", kBob);
    {
      Engine other(test::offline_settings(), dir.path());
      other.set_log_username("hal");
      other.set_log_user_new_password("changed elsewhere");
    }
    next(run1);
    const auto stored = run1.load_user_data();
    ASSERT_NE(stored.find("hal"), nullptr) << action;
    EXPECT_EQ(stored.find("hal")->password, "changed elsewhere") << action;
  }
}

TEST_F(Registration, ReadersFailUntilSomeoneSignsInWithAStoredProfile) {
  register_user("bob", kBob);
  std::vector<std::function<void()>> readers = {
      [&] { engine.get_log_user_password(); },   [&] { engine.get_log_user_address(); },
      [&] { engine.get_log_user_privatekey(); }, [&] { engine.get_log_user_mnemonic(); },
      [&] { engine.get_log_user_tokens(); },     [&] { engine.set_log_user_new_password("x"); },
  };
  for (auto& read : readers) EXPECT_THROW(read(), std::runtime_error);  // nobody signed in
  engine.set_log_username("ghost");
  for (auto& read : readers) EXPECT_THROW(read(), std::runtime_error);  // no such profile

  engine.set_log_username("bob");
  EXPECT_EQ(engine.get_log_user_password(), kBob.password);
  EXPECT_EQ(engine.get_log_user_address(), kBob.address);
  EXPECT_EQ(engine.get_log_user_privatekey(), kBob.private_key);
  EXPECT_EQ(engine.get_log_user_mnemonic(), kBob.mnemonic);
  EXPECT_EQ(engine.get_log_user_tokens(), nlohmann::ordered_json::object());

  // A store that no longer opens makes every reader fail, without quoting anything secret.
  test::write_text(dir / "user_data.json", "damaged");
  for (auto& read : readers) {
    try {
      read();
      ADD_FAILURE() << "read a damaged store";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).find(kBob.password.view()), std::string::npos);
    }
  }
}

TEST_F(Registration, ReadersFollowTheLastWalletEntry) {
  register_user("bob", kBob);
  register_user(test::kFoxName, kFox);
  engine.set_log_username("bob");
  EXPECT_EQ(engine.get_log_user_address(), kBob.address);
  // A log-out changes nothing in the engine: the readers still answer for bob until the next entry.
  engine.set_log_username(test::kFoxName);
  EXPECT_EQ(engine.get_log_user_address(), kFox.address);
  EXPECT_EQ(engine.get_log_user_password(), kFox.password);
}

TEST_F(Registration, PasswordChangeKeepsEveryOtherProfileAndItsPlace) {
  register_user("alice", kFox);
  register_user("bob", kBob);
  register_user("carol", kFox);
  engine.set_log_username("bob");
  engine.set_log_user_new_password("brand new");
  EXPECT_EQ(engine.get_log_user_password(), "brand new");

  UserRecord bob2 = kBob;
  bob2.password = "brand new";
  EXPECT_EQ(engine.load_user_data(), users({{"alice", kFox}, {"bob", bob2}, {"carol", kFox}}));
  // The pending registration is not touched by a password change.
  EXPECT_EQ(engine.get_username(), "carol");
}

// A password change that cannot be saved changes nothing: neither the file nor the run's profiles,
// so a later save of the run cannot write the password the user was told had failed.
TEST_F(Registration, FailedPasswordChangeLeavesTheRunsProfilesAlone) {
  register_user("bob", kBob);
  engine.set_log_username("bob");
  auto before = test::snapshot(dir.path());
  {
    test::FileSizeLimit limit(100);
    EXPECT_THROW(engine.set_log_user_new_password("lost"), std::runtime_error);
  }
  EXPECT_EQ(test::snapshot(dir.path()), before);
  EXPECT_EQ(engine.get_log_user_password(), kBob.password);

  register_user("carol", kFox);  // the next save of the run writes carol's profile only
  EXPECT_EQ(engine.get_log_user_password(), kBob.password);
  EXPECT_EQ(engine.load_user_data(), users({{"bob", kBob}, {"carol", kFox}}));
}

TEST_F(Registration, ReadersRunConcurrently) {
  register_user("bob", kBob);
  engine.set_log_username("bob");
  std::vector<std::thread> workers;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 8; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < 25; ++i)
        if (engine.get_log_user_address() != kBob.address) ++wrong;
    });
  }
  for (auto& w : workers) w.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace corvelle::engine
