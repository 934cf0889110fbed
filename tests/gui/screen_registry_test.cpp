// The program's own screen registry, as the shell uses it: the fourteen onboarding screens built at start-up and
// the ten signed-in screens built at a wallet entry, each group in its fixed order, each key building the screen
// class of that name. (The screens' constructors read data when they are built, which is why the order matters:
// the sign-in screen fetches the prices the dashboard shows, the dashboard the history the history screen shows.)
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "gui/wallet_fixture.h"
#include "screens/registry.h"

namespace corvelle::test {
namespace {

std::string class_name(const screens::Screen& s) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(s).name(), nullptr, nullptr, &status),
                                              std::free);
  return status == 0 ? name.get() : typeid(s).name();
}

// The program's registry with each maker wrapped to note the key and the class of the screen it built.
struct Recorded {
  std::vector<std::string> keys, classes;
};
app::ScreenRegistry recording(Recorded& r) {
  app::ScreenRegistry program = screens::program_screens();
  for (auto* group : {&program.onboarding, &program.signed_in}) {
    for (app::ScreenFactory& f : *group) {
      f.make = [key = f.key, make = f.make, &r](const tk::Widget& parent, app::MainApplication& shell) {
        std::unique_ptr<screens::Screen> s = make(parent, shell);
        r.keys.push_back(key);
        r.classes.push_back(class_name(*s));
        return s;
      };
    }
  }
  return program;
}

std::vector<std::string> qualified(const std::vector<std::string>& keys) {
  std::vector<std::string> out;
  for (const auto& k : keys) out.push_back("corvelle::screens::" + k);
  return out;
}

class ScreenRegistry : public WalletTest {};

TEST_F(ScreenRegistry, BuildsTheScreensInTheirOrder) {
  Recorded built;
  timings.continue_delay_ms = 3'600'000;
  t = std::make_unique<AppUnderTest>(gui, recording(built), timings);
  EXPECT_EQ(built.keys, std::vector<std::string>{"Window"}) << "the sign-in screen alone before the window shows";
  // The others once the window has been drawn, with no one asking for them.
  t->app.show_window();
  ASSERT_TRUE(gui.run_until([&] { return built.keys.size() >= kOnboardingKeys.size(); }));
  EXPECT_EQ(built.keys, kOnboardingKeys);
  EXPECT_EQ(built.classes, qualified(kOnboardingKeys));

  // A signed-in user with a stored profile, for the account screens that read it when they are built.
  engine::Engine& e = t->engine;
  e.set_username("alice");
  e.set_password("Passw0rd!");
  ASSERT_TRUE(e.get_account_eth(
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about"));
  e.save_user_data(e.set_new_user());
  e.clear_pending_wallet();
  e.set_log_username("alice");
  built = {};
  ASSERT_TRUE(t->app.add_frames());
  EXPECT_EQ(built.keys, kSignedIn);
  EXPECT_EQ(built.classes, qualified(kSignedIn));
}

}  // namespace
}  // namespace corvelle::test
