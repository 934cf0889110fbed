#pragma once
// The account screens under test: a real engine over a user store in a temporary folder, the shell with the
// five account screens built by a real wallet entry, and plain stand-ins for the screens of other sections
// (they only need to be there to be shown and destroyed). The block explorer is a loopback server whose
// replies a test chooses.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "gui/harness.h"
#include "support/plain_text.h"
#include "screens/account/main_window_h.h"
#include "screens/account/main_window_set.h"
#include "screens/account/main_window_set1.h"
#include "screens/account/main_window_set2.h"
#include "screens/account/main_window_set3.h"
#include "screens/chrome.h"
#include "support/loopback_server.h"

namespace corvelle::test {

// The wallet of the well-known test phrase; the password has a blank and a letter outside ASCII, as users type.
inline const std::string kUser = "alice";
inline const engine::UserRecord kAlice{
    "s3cret pässword",
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about",
    "0x1ab42cc412b618bdea3a599e3c9bae199ebf030895b039e9db1e30dafb12b727",
    "0x9858EfFD232B4033E47d90003D41EC34EcaEda94"};

inline const std::vector<std::string> kAccountScreens = {"MainWindowH", "MainWindowSet", "MainWindowSet1",
                                                         "MainWindowSet2", "MainWindowSet3"};

// A screen of another section: its page canvas and nothing else.
class StandIn : public screens::Screen {
 public:
  StandIn(const tk::Widget& parent, app::MainApplication& controller)
      : Screen(parent, controller, "assets/stand-in") {
    create_canvas();
  }
};

inline app::ScreenRegistry account_registry() {
  auto stand_in = [](const std::string& key) { return app::ScreenFactory{key, app::make_screen<StandIn>()}; };
  using namespace screens;
  app::ScreenRegistry r;
  r.onboarding = {stand_in("Window")};
  r.signed_in = {stand_in("MainWindow"),      CORVELLE_SCREEN(MainWindowSet),  CORVELLE_SCREEN(MainWindowSet1),
                 CORVELLE_SCREEN(MainWindowH), stand_in("MainWindowSend"),     stand_in("MainWindowSend1"),
                 stand_in("MainWindowSend2"),  CORVELLE_SCREEN(MainWindowSet2), stand_in("MainWindowSend3"),
                 CORVELLE_SCREEN(MainWindowSet3)};
  return r;
}

// A block explorer whose replies the test sets per list: "txlist" for Ether, "tokentx" for the token contracts
// (one reply for every contract unless a contract has its own).
class StandInExplorer {
 public:
  StandInExplorer()
      : server_([this](const LoopbackRequest& request) { return answer(request); }) {}

  void set(const std::string& action, LoopbackReply reply) {
    std::lock_guard lock(mutex_);
    replies_[action] = std::move(reply);
  }
  void set_contract(const std::string& contract, LoopbackReply reply) {
    std::lock_guard lock(mutex_);
    replies_[contract] = std::move(reply);
  }
  std::string url() const { return server_.url(); }
  size_t request_count() const { return server_.requests().size(); }

 private:
  LoopbackReply answer(const LoopbackRequest& request) {
    std::lock_guard lock(mutex_);
    for (const auto& [key, reply] : replies_) {
      if (key.starts_with("0x") && lower(request.target).find("contractaddress=" + lower(key)) != std::string::npos) {
        return reply;
      }
    }
    for (const char* action : {"txlist", "tokentx"}) {
      if (request.target.find(std::string("action=") + action) != std::string::npos) {
        auto it = replies_.find(action);
        if (it != replies_.end()) return it->second;
      }
    }
    return {200, R"({"status":"0","message":"No transactions found","result":[]})"};
  }

  static std::string lower(std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
  }

  std::mutex mutex_;
  std::map<std::string, LoopbackReply> replies_;
  LoopbackServer server_;
};

inline engine::Settings settings_for(const StandInExplorer& explorer) {
  return {"http://127.0.0.1:9/v3/0123456789abcdef0123456789abcdef", "EXPLORERKEY0123456789ABCDEFGHIJKLM",
          "CG-pricekey", "http://127.0.0.1:9", explorer.url(), "https://example.invalid/help"};
}

// The shell with a signed-up user; enter() is the wallet entry that builds the account screens.
struct SignedIn {
  explicit SignedIn(Gui& g, const engine::UserRecord& record = kAlice, app::Timings timings = fast_timings())
      : gui(g), cwd(data.path()), engine(settings_for(explorer), data.path()),
        app(gui.interp(), &engine, timings, account_registry()) {
    engine.set_username(kUser);
    engine.set_password(record.password);
    engine.set_pending_wallet(record.mnemonic, record.private_key, record.address);
    engine.save_user_data(engine.set_new_user());
    engine.clear_pending_wallet();
    app.show_window();
  }
  // Reads still under way use the engine: let them end first.
  ~SignedIn() { gui.drain(); }

  // Signs in and shows the screen under key.
  void enter(const std::string& key = "MainWindow") {
    engine.set_log_username(kUser);
    ASSERT_TRUE(app.add_frames());
    app.show_frame(key);
    gui.settle();
  }

  template <class T>
  T& screen(const std::string& key) {
    auto* s = dynamic_cast<T*>(app.frame(key));
    if (!s) throw std::runtime_error("no screen " + key);
    return *s;
  }
  screens::MainWindowH& history() { return screen<screens::MainWindowH>("MainWindowH"); }
  screens::MainWindowSet& change() { return screen<screens::MainWindowSet>("MainWindowSet"); }
  screens::MainWindowSet1& gate() { return screen<screens::MainWindowSet1>("MainWindowSet1"); }
  screens::MainWindowSet2& secrets() { return screen<screens::MainWindowSet2>("MainWindowSet2"); }
  screens::MainWindowSet3& changed() { return screen<screens::MainWindowSet3>("MainWindowSet3"); }

  // The key of the screen the user sees: the registered screen on top of the container's one cell. (Asking the
  // display what lies under a point would see other test programs' windows on the shared X server.)
  std::string visible() {
    gui.settle();
    const std::vector<std::string> stack = app.container().children();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
      for (const auto& [key, s] : app.frames()) {
        if (s->frame().path() == *it) return key;
      }
    }
    return "(none)";
  }

  // The screen keys the registry holds.
  std::vector<std::string> keys() {
    std::vector<std::string> out;
    for (const auto& [key, s] : app.frames()) out.push_back(key);
    return out;
  }

  // Key events go to the application's focus window, and a test program that shares the X server with others
  // holds the focus only now and then, so the focus is taken (as the user's click into the field would) right
  // before each key; the focus-in that a click brings (a placeholder field drops its placeholder) is sent at
  // once instead of waiting for the X server, which may hand the focus to another program first.
  void key(const tk::Entry& entry, const std::string& keysym) {
    gui.tcl("focus", "-force", entry.path());
    gui.key_release(entry, keysym);
    gui.settle();
  }
  void type(const tk::Entry& entry, const std::string& text) {
    gui.tcl("focus", "-force", entry.path());
    gui.event(entry, "<FocusIn>", {{"-detail", "NotifyAncestor"}});
    entry.insert("insert", text);
    key(entry, "a");
  }

  Gui& gui;
  StandInExplorer explorer;
  TempDir data;
  ScopedCwd cwd;
  engine::Engine engine;
  app::MainApplication app;
};

// The picture a button or canvas image shows, as the screen loaded it (harness.h).
inline Picture picture_of(const screens::Screen& s, const std::string& image_name) { return picture_in(s, image_name); }
inline Picture picture_of(const screens::Screen& s, const tk::Button& b) { return picture_in(s, b.cget("-image").str()); }
inline Picture picture_of(const screens::Screen& s, const tk::CanvasImage& item) {
  return picture_of(s, item.image());
}

// Where a widget is placed on its canvas: x, y, width, height.
inline std::vector<double> placed(const tk::Widget& w) {
  const std::vector<tk::Obj> info = w.interp().call("place", "info", w.path()).to_list();
  std::map<std::string, double> values;
  for (size_t i = 0; i + 1 < info.size(); i += 2) {
    const std::string name = info[i].str();
    if (name == "-x" || name == "-y" || name == "-width" || name == "-height") {
      values[name] = info[i + 1].str().empty() ? 0 : info[i + 1].to_double();
    }
  }
  return {values["-x"], values["-y"], values["-width"], values["-height"]};
}

// The button placed with its top-left corner at (x, y) of the screen's canvas: what the user finds there.
inline tk::Button button_at(const screens::Screen& s, double x, double y) {
  for (const std::string& child : s.canvas().children()) {
    tk::Widget w(s.canvas().interp(), child);
    if (w.winfo("class").str() != "Button") continue;
    const auto at = placed(w);
    if (at[0] == x && at[1] == y) return tk::Button(s.canvas().interp(), child);
  }
  ADD_FAILURE() << "no button at (" << x << ", " << y << ")";
  return {};
}

// Whether a click on the button would run its command ("active" is a normal button under the pointer).
inline bool enabled(const tk::Button& b) { return b.cget("-state").str() != "disabled"; }

// The side bar's buttons.
inline tk::Button dashboard_button(const screens::Screen& s) { return button_at(s, 78, 236); }
inline tk::Button send_button(const screens::Screen& s) { return button_at(s, 78, 279); }
inline tk::Button history_button(const screens::Screen& s) { return button_at(s, 79, 322); }
inline tk::Button settings_button(const screens::Screen& s) { return button_at(s, 78, 365); }
inline tk::Button log_out_button(const screens::Screen& s) { return button_at(s, 80, 633); }

}  // namespace corvelle::test
