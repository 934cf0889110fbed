#pragma once
// GUI tests run in-process on an Xvfb of their own process (support/private_display.h): a real Tk
// interpreter, driven through Tcl the way a user would drive the window (events, clicks, typing), with the event loop run until what the
// test waits for has happened. Timer lengths come from app::Timings: tests hold the waits they check from both
// sides far longer than any test runs and end them themselves (expire), so no test depends on how fast the
// machine builds or draws.
//
//   Gui gui;                                              // interpreter on the test display
//   AppUnderTest t(gui, {{CORVELLE_SCREEN(Window5)}, {}});  // shell + engine (temp data folder), one screen
//   auto& s = static_cast<screens::Window5&>(*t.app.frame("Window5"));
//   gui.type(s.entry_1, "alice");  gui.click(s.button_3);
//   EXPECT_EQ(visible(gui, t.app), "Window6");
//   gui.run_until([&] { return ...; });                  // waits on the event loop, never sleeps
//   expire(gui, s, fast_timings().refresh_cooldown_ms);  // the screen's cooldown is over now
//
// Pointer and key events need mapped widgets: call t.app.show_window() before clicking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_application.h"
#include "screens/chrome.h"
#include "screens/screen.h"
#include "engine/engine.h"
#include "support/paths.h"
#include "support/store_files.h"
#include "tk/background.h"
#include "tk/interp.h"
#include "tk/owner.h"
#include "tk/toolkit.h"
#include "tk/widget.h"
#include "support/private_display.h"

namespace corvelle::test {

// Words for `event generate`.
struct At {
  int x = 5, y = 5;
};

class Gui {
 public:
  Gui() {
    use_private_display();
    interp_ = std::make_unique<tk::Interp>();
  }

  tk::Interp& interp() { return *interp_; }
  tk::Widget root() { return tk::Widget(*interp_, "."); }

  template <class... Words>
  tk::Obj tcl(Words&&... words) {
    return interp_->call(std::forward<Words>(words)...);
  }

  // Handles every event the display and the timers have ready (Tk's update: it also waits for the X server to
  // answer what was sent so far).
  void settle() { interp_->call("update"); }

  // Runs the event loop, waiting for events, until done() or the time-out; returns done(). The time-out only ends
  // a test that would otherwise hang: a loaded machine under a sanitizer may take seconds for what waits here.
  bool run_until(const std::function<bool()>& done, int timeout_ms = 60000) {
    if (done()) return true;
    tk::Owner guard(*interp_);
    bool timed_out = false;
    tk::Timer t(guard);
    t.start(timeout_ms, [&] { timed_out = true; });
    while (!timed_out) {
      interp_->do_one_event(true);
      if (done()) return true;
    }
    return done();
  }

  // Runs the event loop until every background job (tk/background.h) has answered or been dropped, also jobs
  // that answers start in turn. The time-out only ends a test that would otherwise hang.
  bool drain(int timeout_ms = 120000) {
    return run_until([] { return tk::background_jobs_in_flight() == 0; }, timeout_ms);
  }

  // Runs the event loop for this long (timers due in that time fire).
  void run_for(int ms) {
    bool over = false;
    tk::Owner guard(*interp_);
    tk::Timer t(guard);
    t.start(ms, [&] { over = true; });
    while (!over) interp_->do_one_event(true);
    settle();
  }

  // Synthetic input, handled at once by the widget's bindings (its own, its class's, "all").
  // Tk drops pointer and key events for windows that are not on the screen, so the widget must be mapped.
  void event(const tk::Widget& w, std::string_view sequence, const tk::Options& fields = {}) {
    if (!w.is_mapped()) settle();
    EXPECT_TRUE(w.is_mapped()) << w.path() << " is not on the screen; " << sequence << " would be lost";
    interp_->call("event", "generate", w.path(), sequence, fields);
  }
  void enter(const tk::Widget& w, At at = {}) { event(w, "<Enter>", {{"-x", at.x}, {"-y", at.y}}); }
  void leave(const tk::Widget& w) { event(w, "<Leave>"); }
  void press(const tk::Widget& w, int button = 1, At at = {}) {
    event(w, "<ButtonPress-" + std::to_string(button) + ">", {{"-x", at.x}, {"-y", at.y}});
  }
  void release(const tk::Widget& w, int button = 1, At at = {}) {
    event(w, "<ButtonRelease-" + std::to_string(button) + ">", {{"-x", at.x}, {"-y", at.y}});
  }
  // A user's click: the pointer enters, presses and releases button 1 (the button's class bindings run).
  void click(const tk::Widget& w) {
    enter(w);
    press(w);
    release(w);
    settle();
  }
  void key_release(const tk::Widget& w, std::string_view keysym) { event(w, "<KeyRelease>", {{"-keysym", keysym}}); }
  // Types text into an entry as a user would: focus, the text at the cursor, then a key release.
  void type(const tk::Entry& e, std::string_view text) {
    e.focus();
    e.insert("insert", text);
    key_release(e, "a");
    settle();
  }

  // Types text into an entry key by key, as the keyboard does: a key press, which the entry's own bindings turn
  // into the edit (through its validation), and its release, for each character (digits, "," and "."); the
  // window catches up between keys. Key events go to the application's focus window, taken right before each key
  // as the user's click would.
  void press_keys(const tk::Entry& e, std::string_view text) {
    for (char c : text) {
      const std::string keysym = c == ',' ? "comma" : c == '.' ? "period" : std::string(1, c);
      interp_->call("focus", "-force", e.path());
      event(e, "<KeyPress>", {{"-keysym", keysym}});
      event(e, "<KeyRelease>", {{"-keysym", keysym}});
      settle();
    }
  }
  // Pastes text into an entry as Ctrl+V does: the text goes on the clipboard and the entry's own <<Paste>>
  // binding inserts it at the cursor.
  void paste_clipboard(const tk::Entry& e, std::string_view text) {
    tk::clipboard_set(*interp_, text);
    event(e, "<<Paste>>");
    settle();
  }

  std::string clipboard() { return tk::clipboard_get(*interp_); }

  // The widget under a point of the display, or "" (what the user sees there).
  std::string widget_at(int root_x, int root_y) {
    return interp_->call("winfo", "containing", root_x, root_y).str();
  }

 private:
  std::unique_ptr<tk::Interp> interp_;
};

// A picture a screen shows, known by the names of the screen's files that hold it: files with the same bytes
// share one photo, so one picture may go by several names. It equals a picture of any of those names.
class Picture {
 public:
  Picture() = default;
  Picture(const char* file) : names_{file} {}
  Picture(std::string file) : names_{std::move(file)} {}
  static Picture of_names(std::vector<std::string> names) {
    Picture p;
    p.names_ = std::move(names);
    return p;
  }
  friend bool operator==(const Picture& a, const Picture& b) {
    return std::any_of(a.names_.begin(), a.names_.end(),
                       [&](const std::string& n) { return std::find(b.names_.begin(), b.names_.end(), n) != b.names_.end(); });
  }
  // The names, " = " between them.
  operator std::string() const {
    std::string out;
    for (const auto& n : names_) out += (out.empty() ? "" : " = ") + n;
    return out;
  }
  friend std::ostream& operator<<(std::ostream& os, const Picture& p) { return os << std::string(p); }

 private:
  std::vector<std::string> names_;
};

// The picture a button or canvas image (by its image's name) shows, as the screen loaded it (laid onto the
// canvas background or not).
inline Picture picture_in(const screens::Screen& s, const std::string& image_name) {
  std::vector<std::string> names;
  for (const auto* kept : {&s.backdrops, &s.images}) {
    for (const auto& [file, photo] : *kept) {
      if (photo.name() == image_name) names.push_back(file);
    }
  }
  if (names.empty()) return Picture("(not an image of the screen: " + image_name + ")");
  return Picture::of_names(std::move(names));
}

// Timer lengths for tests. The waits a test checks from both sides (the refresh cooldowns, the recovery-phrase
// page's Continue) last far longer than any test runs, each kind with a length of its own so that a screen
// that arms the wrong one fails; a test ends them with expire() once it has checked what holds meanwhile.
// Tooltips show after 20 ms: tests only wait for them to show (one that checks a tip is not shown yet holds it).
// Fee estimates start at every change of a transfer form (gui.drain() waits for their answers). A press's
// outcome counts as seen once the test ends its moment in view (look_at_outcome).
inline app::Timings fast_timings() {
  app::Timings t;
  t.tooltip_delay_ms = 20;
  t.dashboard_cooldown_ms = 30 * 60 * 1000;
  t.refresh_cooldown_ms = 60 * 60 * 1000;
  t.continue_delay_ms = 50 * 60 * 1000;
  t.estimate_delay_ms = 0;
  t.seen_delay_ms = 40 * 60 * 1000;
  return t;
}

// Timings for tests of what happens when a timer's time comes after its screen is gone: every wait is a real
// 50 ms. A test arms the timer, lets the screen go, then runs the event loop for longer (after_short_timers),
// so the timer is due before that run ends however slow the machine is.
inline app::Timings short_timings() {
  app::Timings t;
  t.tooltip_delay_ms = t.dashboard_cooldown_ms = t.refresh_cooldown_ms = t.continue_delay_ms = 50;
  return t;
}
constexpr int after_short_timers = 200;

// Whether an owner has a timer of this length waiting for its time.
inline bool waits(const tk::Owner& owner, int milliseconds) {
  const auto lengths = owner.waiting_timers();
  return std::find(lengths.begin(), lengths.end(), milliseconds) != lengths.end();
}

// Runs now an owner's (a screen's, a tooltip's) waiting timers of this length, as though their time had come,
// then lets the event loop handle what they set off. Answers how many ran.
inline int expire(Gui& gui, tk::Owner& owner, int milliseconds) {
  const int ran = owner.expire_timers(milliseconds);
  gui.settle();
  return ran;
}

// The user looks at what a press of a transfer form showed (its sent page or its message line) until it counts
// as seen: the window draws it, then the moment the form waits for is over. Answers how many outcomes were in view.
inline int look_at_outcome(Gui& gui, tk::Owner& form) {
  gui.settle();
  return expire(gui, form, fast_timings().seen_delay_ms);
}

// Stand-in artwork: a temporary folder that screens resolve "assets/<folder>/<file>" against while it lives,
// filled with plain PNG files of the sizes a test asks for (drawn by Tk itself).
class TestArtwork {
 public:
  explicit TestArtwork(Gui& gui) : gui_(gui) { screens::set_output_path(dir_.path()); }
  ~TestArtwork() { screens::set_output_path({}); }
  TestArtwork(const TestArtwork&) = delete;
  TestArtwork& operator=(const TestArtwork&) = delete;

  std::filesystem::path add(const std::string& folder, const std::string& file, int width = 20, int height = 20,
                            const std::string& colour = "#808080") {
    auto path = dir_.path() / "assets" / folder / file;
    std::filesystem::create_directories(path.parent_path());
    std::string img = gui_.tcl("image", "create", "photo", "-width", width, "-height", height).str();
    gui_.tcl(img, "put", colour, "-to", 0, 0, width, height);
    gui_.tcl(img, "write", path.string(), "-format", "png");
    gui_.tcl("image", "delete", img);
    return path;
  }
  const std::filesystem::path& root() const { return dir_.path(); }

 private:
  Gui& gui_;
  TempDir dir_;
};

// The shell under test with a wallet engine of its own: the engine's data folder is a fresh temporary folder,
// which is also the working directory while the shell lives. The settings reach nothing unless a test gives
// others (the local development network's, for example).
struct AppUnderTest {
  AppUnderTest(Gui& gui, const app::ScreenRegistry& registry, app::Timings timings = fast_timings(),
               engine::Settings settings = offline_settings())
      : cwd(data.path()),
        engine(std::move(settings), data.path()),
        app(gui.interp(), &engine, timings, registry) {}

  TempDir data;
  ScopedCwd cwd;
  engine::Engine engine;
  app::MainApplication app;
};

// Stand-in screens for the shell's tests, under the program's real keys.
inline const std::vector<std::string> kOnboarding = {"Window",  "Window2", "Window3",  "Window4",  "Window5",
                                              "Window6", "Window6_2", "Window7", "Window8", "Window9",
                                              "Window10", "Window11", "Window12", "Window13"};
inline const std::vector<std::string> kSignedIn = {"MainWindow",     "MainWindowSet",  "MainWindowSet1", "MainWindowH",
                                            "MainWindowSend", "MainWindowSend1", "MainWindowSend2", "MainWindowSet2",
                                            "MainWindowSend3", "MainWindowSet3"};

// What the fake screens report: the order they were built in and how many are alive.
struct Probe {
  std::vector<std::string> built;
  int alive = 0;
  std::string fail_key;  // the factory of this key throws
};

// A stand-in screen that draws its canvas and a log-out button, and counts its life.
class FakeScreen : public screens::Screen {
 public:
  FakeScreen(const tk::Widget& parent, app::MainApplication& controller, Probe& probe)
      : Screen(parent, controller, "assets/fake"), probe_(probe) {
    ++probe_.alive;
    create_canvas();
    app::MainApplication& shell = controller;
    log_out_button = tk::Button::create(canvas(), {{"-text", "log out"},
                                                   {"-command", command([&shell] { screens::log_out(shell); })}});
    log_out_button.place(80, 633, 67, 15);
  }
  ~FakeScreen() override { --probe_.alive; }
  tk::Button log_out_button;

 private:
  Probe& probe_;
};

inline app::ScreenFactory fake(const std::string& key, Probe& probe) {
  return {key, [key, &probe](const tk::Widget& parent, app::MainApplication& c) -> std::unique_ptr<screens::Screen> {
            if (key == probe.fail_key) throw std::runtime_error(key + " could not read its data");
            probe.built.push_back(key);
            return std::make_unique<FakeScreen>(parent, c, probe);
          }};
}

inline app::ScreenRegistry fake_registry(Probe& probe) {
  app::ScreenRegistry r;
  for (const auto& k : kOnboarding) r.onboarding.push_back(fake(k, probe));
  for (const auto& k : kSignedIn) r.signed_in.push_back(fake(k, probe));
  return r;
}

// The key of the screen the user sees: the registered screen highest in the container's stacking order (the
// screens are siblings in one grid cell, so the top one covers the others). Tk's order is used rather than the
// X server's, which also sees windows that are not the shell's.
inline std::string visible(Gui& gui, app::MainApplication& app) {
  gui.settle();
  auto children = app.container().children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (gui.tcl("winfo", "manager", *it).str() != "grid") continue;
    for (const auto& [k, s] : app.frames()) {
      if (*it == s->frame().path()) return k;
    }
    return "(" + *it + ")";
  }
  return "(none)";
}

// The widget a user's click at a point of a screen's canvas (canvas pixels) lands on: the topmost widget placed
// over that point, else the canvas itself. Found from Tk's own geometry, not the X server's, for the same reason.
inline tk::Widget widget_over(Gui& gui, const screens::Screen& s, double x, double y) {
  gui.settle();
  const auto children = s.canvas().children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    tk::Widget w(gui.interp(), *it);
    if (!w.is_mapped()) continue;
    const int wx = w.winfo("x").to_int(), wy = w.winfo("y").to_int();
    if (x >= wx && x < wx + w.width() && y >= wy && y < wy + w.height()) return w;
  }
  return s.canvas();
}

}  // namespace corvelle::test
