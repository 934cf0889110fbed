// The sign-in screen: what each attempt shows, the form after a wallet entry, a wallet that cannot be opened,
// the placeholder and the eye button, and the help link's opener.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "gui/onboarding.h"
#include "screens/onboarding/window.h"

namespace corvelle::test {
namespace {

constexpr const char* kWrong = "Password or login is wrong!";
constexpr const char* kOffline = "Check your internet connection!";
// The field frames as built, and both red after a refused attempt.
const std::vector<Picture> kNormal = {"image_6.png", "image_8.png"};
const std::vector<Picture> kRed = {"image_10.png", "image_10.png"};

struct SignIn {
  explicit SignIn(Gui& gui, SignedIn signed_in = SignedIn::opens) : t(gui, signed_in), w(t.screen<screens::Window>("Window")) {
    t.store_profile("alice", "Secret123");
  }
  void attempt(const std::string& user, const std::string& password) {
    w.entry_1.set(user);
    w.entry_2.set(password);
    t.gui.click(w.button_4);  // a failure of the handler goes where the event loop sends it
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

TEST(SignIn, AStoreTheKeyCannotOpenChangesNothing) {
  Gui gui;
  SignIn s(gui);
  { std::ofstream(s.t.data / "user_data.json", std::ios::trunc) << "not a token"; }
  s.attempt("alice", "Secret123");
  EXPECT_EQ(s.message(), "");
  EXPECT_EQ(s.frames(), kNormal);
  EXPECT_EQ(s.t.visible(), "Window");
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
    for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));  // another process writes it
    }
  }
  setenv("PATH", old_path.c_str(), 1);
  EXPECT_EQ(read_text(record), "1\n" + url + "\n");
}

}  // namespace
}  // namespace corvelle::test
