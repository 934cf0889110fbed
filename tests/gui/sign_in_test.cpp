// The sign-in screen: what each attempt shows, the form after a wallet entry, a wallet that cannot be opened,
// the placeholder and the eye button, and the help link's opener.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "engine/token_lists.h"
#include "engine/atomic_file.h"
#include "gui/onboarding.h"
#include "support/store_files.h"
#include "screens/onboarding/window.h"

namespace corvelle::test {
namespace {

constexpr const char* kWrong = "Password or login is wrong!";
constexpr const char* kOffline = "Check your internet connection!";
// The field frames as built, and both red after a refused attempt.
const std::vector<Picture> kNormal = {"image_6.png", "image_8.png"};
const std::vector<Picture> kRed = {"image_10.png", "image_10.png"};

struct SignIn {
  explicit SignIn(Gui& gui, SignedIn signed_in = SignedIn::opens, Prices prices = Prices::answered)
      : t(gui, signed_in, fast_timings(), "https://help.example/corvelle", prices),
        w(t.screen<screens::Window>("Window")) {
    t.store_profile("alice", "Secret123");
  }
  void attempt(const std::string& user, const std::string& password) {
    w.entry_1.set(user);
    w.entry_2.set(password);
    t.gui.click(w.button_4);  // a failure of the handler goes where the event loop sends it
    t.finish_entry();
  }
  std::string message() { return w.error_text.text(); }
  // The pictures of the two field frames.
  std::vector<Picture> frames() { return {Onboarding::shows(w, w.image_6), Onboarding::shows(w, w.image_8)}; }

  Onboarding t;
  screens::Window& w;
};

TEST(SignIn, AttemptsThatDoNotOpenTheWallet) {
  struct Case {
    const char* user;
    const char* password;
    bool node_up;
    const char* message;
  };
  const Case cases[] = {
      {"alice", "Secret124", true, kWrong},
      {"bob", "Secret123", true, kWrong},
      {"Alice", "Secret123", true, kWrong},
      {"alice ", "Secret123", true, kWrong},
      {"Username", "Secret123", true, kWrong},  // the placeholder is looked up as a name
      {"alice", "Secret123", false, kOffline},  // not even the right password passes without the node
  };
  for (const Case& c : cases) {
    Gui gui;
    SignIn s(gui);
    s.t.services.node_up = c.node_up;
    s.attempt(c.user, c.password);
    SCOPED_TRACE(std::string(c.user) + " / node " + (c.node_up ? "up" : "down"));
    EXPECT_EQ(s.message(), c.message);
    EXPECT_EQ(s.w.error_text.cget("-fill").str(), "#D03939");
    EXPECT_EQ(s.frames(), c.node_up ? kRed : kNormal);
    EXPECT_EQ(s.w.entry_1.get(), c.user) << "the typed text stays for correction";
    EXPECT_EQ(s.t.visible(), "Window");
    EXPECT_THROW(s.t.engine.get_log_user_address(), std::exception) << "nobody signed in";
  }
}

TEST(SignIn, OfflineKeepsTheRedFramesOfAnEarlierFailure) {
  Gui gui;
  SignIn s(gui);
  s.attempt("alice", "wrong");
  s.attempt("alice", "wrong");
  EXPECT_EQ(s.frames(), kRed);
  s.t.services.node_up = false;
  s.attempt("alice", "Secret123");
  EXPECT_EQ(s.message(), kOffline);
  EXPECT_EQ(s.frames(), kRed);
}

TEST(SignIn, ARightAttemptOpensTheWalletAndResetsTheForm) {
  Gui gui;
  SignIn s(gui);
  s.attempt("alice", "wrong");
  s.w.show_password();  // the password shows in clear while the user signs in
  s.attempt("alice", "Secret123");
  EXPECT_EQ(s.t.visible(), "MainWindow");
  EXPECT_EQ(s.t.screen<FakeDashboard>("MainWindow").address, kKnownAddress);

  // What the next person at the window finds after a log-out.
  s.t.app.show_frame("Window");
  EXPECT_EQ(s.w.entry_1.get(), "Username");
  EXPECT_EQ(s.w.entry_1.cget("-fg").str(), "gray");
  EXPECT_EQ(s.w.entry_2.get(), "");
  EXPECT_EQ(s.w.entry_2.cget("-show").str(), "*") << "the password entry is masked again";
  EXPECT_EQ(Onboarding::shows(s.w, s.w.button_2), "button_2.png");
  EXPECT_EQ(s.message(), "");
  // Both frames get the user-name frame's normal picture.
  EXPECT_EQ(s.frames(), (std::vector<Picture>{"image_6.png", "image_6.png"}));
  EXPECT_NE(gui.tcl("focus").str(), s.w.entry_1.path());
  EXPECT_NE(gui.tcl("focus").str(), s.w.entry_2.path());
}

// A profile that lacks its phrase (written by hand, or by a damaged copy) cannot sign in, even with its
// password; everybody else still can.
TEST(SignIn, AnIncompleteProfileCannotSignInAndLocksOutNobodyElse) {
  Gui gui;
  SignIn s(gui);
  const std::string head = R"({"registered_user": {)";
  std::string store = plain(s.t.engine.decrypt_data(engine::read_file(s.t.data / "user_data.json")));
  ASSERT_TRUE(store.starts_with(head));
  store.insert(head.size(), R"("eve": {"password": "Secret123", "mnemonic": null, "private_key": "0x)" +
                                std::string(64, '1') + R"(", "address": "0x)" + std::string(40, 'a') +
                                R"(", "tokens": {}}, )");
  write_text(s.t.data / "user_data.json", s.t.engine.encrypt_data(store));

  s.attempt("eve", "Secret123");
  EXPECT_EQ(s.message(), kWrong);
  EXPECT_EQ(s.t.visible(), "Window");
  EXPECT_THROW(s.t.engine.get_log_user_address(), std::exception) << "nobody signed in";
  s.attempt("alice", "Secret123");
  EXPECT_EQ(s.t.visible(), "MainWindow");
}

TEST(SignIn, AWalletThatCannotBeOpenedStaysOnSignInWithAMessage) {
  Gui gui;
  SignIn s(gui, SignedIn::fails);
  s.attempt("alice", "Secret123");
  EXPECT_EQ(s.t.visible(), "Window");
  EXPECT_EQ(s.message(), "Could not open the wallet!");
  EXPECT_EQ(s.w.error_text.cget("-fill").str(), "#D03939");
  EXPECT_EQ(s.t.app.frame("MainWindow"), nullptr) << "the screens built for the entry are gone again";
  EXPECT_THROW(s.t.engine.get_log_user_address(), std::exception) << "the user name is not left signed in";
  EXPECT_EQ(s.w.entry_2.get(), "Secret123");
}

// Balances of another chain are no main-network values: such a node opens nothing. A node that cannot say which
// chain it serves fails like one that fails the connectivity test.
TEST(SignIn, ANodeOfAnotherChainOpensNothing) {
  const struct {
    long chain_id;
    const char* message;
  } cases[] = {{5, "Not an Ethereum mainnet node!"}, {11155111, "Not an Ethereum mainnet node!"}, {-1, kOffline}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chain_id);
    Gui gui;
    SignIn s(gui);
    s.t.services.chain_id = c.chain_id;
    const int built_before = FakeDashboard::built;
    s.attempt("alice", "Secret123");
    EXPECT_EQ(s.message(), c.message);
    EXPECT_EQ(s.w.error_text.cget("-fill").str(), "#D03939");
    EXPECT_EQ(s.frames(), kNormal) << "name and password were right";
    EXPECT_EQ(s.t.visible(), "Window");
    EXPECT_EQ(FakeDashboard::built, built_before) << "no signed-in screen was built";
    EXPECT_THROW(s.t.engine.get_log_user_address(), std::exception) << "nobody signed in";
    EXPECT_EQ(s.w.entry_1.get(), "alice");

    s.t.services.chain_id = 1;
    s.attempt("alice", "Secret123");
    EXPECT_EQ(s.t.visible(), "MainWindow");
  }
}

// The store is read before the node is asked: one the key cannot open ends the attempt with nothing shown, also
// when the node is down (asked first, it would say "Check your internet connection!").
TEST(SignIn, AStoreTheKeyCannotOpenChangesNothing) {
  for (bool node_up : {true, false}) {
    SCOPED_TRACE(node_up ? "node up" : "node down");
    Gui gui;
    SignIn s(gui);
    s.t.services.node_up = node_up;
    { std::ofstream(s.t.data / "user_data.json", std::ios::trunc) << "not a token"; }
    testing::internal::CaptureStderr();
    s.attempt("alice", "Secret123");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.message(), "");
    EXPECT_EQ(s.frames(), kNormal);
    EXPECT_EQ(s.t.visible(), "Window");
    EXPECT_FALSE(s.t.app.entry_under_way());
  }
}

// Building the sign-in screen fetches the prices the signed-in screens show: the seven token prices, then Ether's.
TEST(SignIn, TheScreenFetchesThePricesAtStartUp) {
  Gui gui;
  SignIn s(gui);
  gui.drain();  // the fetch runs off the event loop
  std::vector<std::string> asked = s.t.services.price_requests();
  ASSERT_EQ(asked.size(), engine::priced_tokens.size() + 1);
  EXPECT_EQ(asked.back(), "ether") << "Ether's price is asked once every token price is in";
  asked.pop_back();
  std::vector<std::string> tokens = engine::priced_tokens;
  std::sort(asked.begin(), asked.end());
  std::sort(tokens.begin(), tokens.end());
  EXPECT_EQ(asked, tokens) << "the token prices go out together, in any order";
  EXPECT_EQ(s.t.engine.get_prices_before(),
            engine::PriceList(engine::priced_tokens.size(), engine::Price::number(kTokenPrice)));
  EXPECT_EQ(s.t.engine.get_price_eth_before(), engine::Price::number(kEtherPrice));
  // Nothing more at a wallet entry: the signed-in screens show the start-up prices.
  s.attempt("alice", "Secret123");
  EXPECT_EQ(s.t.visible(), "MainWindow");
  EXPECT_EQ(s.t.services.price_requests().size(), engine::priced_tokens.size() + 1);
}

// The window does not wait for the price service: the sign-in screen is in use while the start-up fetch waits for
// its answers, and a wallet entry started meanwhile opens the wallet once they are in, with the fetched prices.
TEST(SignIn, TheWindowIsInUseWhileThePricesAreFetched) {
  const std::string printed = "3456.78\n[2.5, 2.5, 2.5, 2.5, 2.5, 2.5, 2.5]\n";
  Gui gui;
  testing::internal::CaptureStdout();
  SignIn s(gui, SignedIn::opens, Prices::held);
  const int built_before = FakeDashboard::built;
  EXPECT_EQ(s.t.visible(), "Window");
  EXPECT_FALSE(s.t.services.price_requests().empty()) << "the fetch is out";

  // A refused attempt and the eye button answer as ever (no drain: the fetch's job is still in flight).
  s.w.entry_1.set("alice");
  s.w.entry_2.set("wrong");
  gui.click(s.w.button_4);
  ASSERT_TRUE(gui.run_until([&] { return !s.t.app.entry_under_way(); }));
  EXPECT_EQ(s.message(), kWrong);
  EXPECT_EQ(s.frames(), kRed);
  s.w.button_2.invoke();
  EXPECT_EQ(s.w.entry_2.cget("-show").str(), "");

  // The right password: the entry's reads go out (the connectivity test, the Ether balance, eight token
  // balances at least) and answer, and the entry waits on for the prices, whatever time passes.
  const int node_before = s.t.services.node_requests;
  s.w.entry_2.set("Secret123");
  gui.click(s.w.button_4);
  // (Requests reaching the server are no events of the loop: it runs in short slices meanwhile.)
  for (int i = 0; i < 12000 && s.t.services.node_requests - node_before < 10; ++i) gui.run_for(10);
  ASSERT_GE(s.t.services.node_requests - node_before, 10);
  gui.run_for(100);
  EXPECT_TRUE(s.t.app.entry_under_way());
  EXPECT_EQ(s.t.visible(), "Window");
  EXPECT_EQ(FakeDashboard::built, built_before);
  const std::string before_release = testing::internal::GetCapturedStdout();
  EXPECT_EQ(before_release.find(printed), std::string::npos) << "no prices to print yet";

  testing::internal::CaptureStdout();
  s.t.services.release_prices();
  s.t.finish_entry();
  const std::string after_release = testing::internal::GetCapturedStdout();
  EXPECT_NE(after_release.find(printed), std::string::npos) << after_release;
  EXPECT_EQ(s.t.visible(), "MainWindow");
  const auto& dashboard = s.t.screen<FakeDashboard>("MainWindow");
  EXPECT_EQ(dashboard.prices, engine::PriceList(engine::priced_tokens.size(), engine::Price::number(kTokenPrice)));
  EXPECT_EQ(dashboard.ether_price, engine::Price::number(kEtherPrice));
}

// While an entry is under way the pointer shows Tk's busy cursor over the window and a second click on Sign in
// does nothing: one set of signed-in screens is built. The cursor goes when the entry ends, however it ends.
TEST(SignIn, ASecondClickDuringAnEntryDoesNothingAndTheWindowShowsBusy) {
  for (bool node_up : {true, false}) {
    SCOPED_TRACE(node_up ? "node up" : "node down");
    Gui gui;
    SignIn s(gui);
    s.t.services.node_up = node_up;
    const int built_before = FakeDashboard::built;
    s.w.entry_1.set("alice");
    s.w.entry_2.set("Secret123");
    s.w.button_4.invoke();
    // No pass of the event loop yet: the reads cannot have answered.
    ASSERT_TRUE(s.t.app.entry_under_way());
    EXPECT_EQ(gui.tcl("tk", "busy", "status", ".").str(), "1");
    EXPECT_EQ(gui.tcl("tk", "busy", "cget", ".", "-cursor").str(), "watch");
    s.w.button_4.invoke();
    s.t.finish_entry();
    s.w.button_4.invoke();  // after a failed entry a click starts a new one; after a successful one the form is reset
    s.t.finish_entry();
    EXPECT_EQ(gui.tcl("tk", "busy", "status", ".").str(), "0");
    if (node_up) {
      EXPECT_EQ(FakeDashboard::built - built_before, 1);
      EXPECT_EQ(s.t.visible(), "MainWindow");
      EXPECT_TRUE(s.t.app.replaced_screens().empty()) << "no second set of signed-in screens";
    } else {
      EXPECT_EQ(FakeDashboard::built, built_before);
      EXPECT_EQ(s.message(), kOffline);
    }
  }
}

TEST(SignIn, PlaceholderAndEyeButton) {
  Gui gui;
  SignIn s(gui);
  screens::Window& w = s.w;
  EXPECT_EQ(w.entry_1.get(), "Username");
  EXPECT_EQ(w.entry_1.cget("-fg").str(), "grey");
  gui.event(w.entry_1, "<FocusIn>", {{"-detail", "NotifyAncestor"}});
  EXPECT_EQ(w.entry_1.get(), "");
  EXPECT_EQ(w.entry_1.cget("-fg").str(), "white");
  gui.event(w.entry_1, "<FocusOut>", {{"-detail", "NotifyAncestor"}});
  EXPECT_EQ(w.entry_1.get(), "Username");
  EXPECT_EQ(w.entry_1.cget("-fg").str(), "gray");
  w.entry_1.set("bob");
  gui.event(w.entry_1, "<FocusOut>", {{"-detail", "NotifyAncestor"}});
  EXPECT_EQ(w.entry_1.get(), "bob");

  EXPECT_EQ(w.entry_2.cget("-show").str(), "*");
  w.button_2.invoke();
  EXPECT_EQ(w.entry_2.cget("-show").str(), "");
  EXPECT_EQ(Onboarding::shows(w, w.button_2), "button_8.png");
  w.button_2.invoke();
  EXPECT_EQ(w.entry_2.cget("-show").str(), "*");
  EXPECT_EQ(Onboarding::shows(w, w.button_2), "button_2.png");
}

// The help link hands the address to the opener as one argument, without a shell between them.
TEST(SignIn, TheHelpLinkOpensTheHelpPageAsOneArgument) {
  TempDir bin;
  const auto record = bin / "opened";
  {
    std::ofstream script(bin / "xdg-open");
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << record.string() << ".tmp'\nmv '" << record.string()
           << ".tmp' '" << record.string() << "'\n";
  }
  chmod((bin / "xdg-open").c_str(), 0755);
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin.path().string() + ":" + old_path).c_str(), 1);

  Gui gui;
  const std::string url = "https://help.example/a b;touch $HOME/x'\"";
  {
    Onboarding t(gui, SignedIn::opens, fast_timings(), url);
    t.click_at(341 + 34, 644 + 16);
    // The opener runs as a process of its own; a loaded machine may take a while to start it.
    for (int i = 0; i < 12000 && !std::filesystem::exists(record); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));  // another process writes it
    }
  }
  setenv("PATH", old_path.c_str(), 1);
  EXPECT_EQ(read_text(record), "1\n" + url + "\n");
}

}  // namespace
}  // namespace corvelle::test
