#pragma once
// What the wallet-entry benchmarks share: the program's own shell, screens and engine in this process, on a
// fresh devnet session (its own keys, faults, latency and request log) with a fresh funded user "alice" and
// the sign-in form filled in; the event loop run until a condition holds; and a probe of the event loop's
// longest stall.
//
// Without DISPLAY the benchmarks start an X server of their own (Xvfb), as the GUI tests do.
#include <tcl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>

#include "app/main_application.h"
#include "screens/onboarding/window.h"
#include "screens/registry.h"
#include "support/devnet_client.h"
#include "support/private_display.h"
#include "tk/background.h"
#include "tk/interp.h"

namespace corvelle::bench {

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline void ensure_display() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) test::use_private_display();
}

// The longest time the event loop went without running a timer that was due: a timer re-armed every
// millisecond notes the gap between its runs while `measuring`.
class StallProbe {
 public:
  StallProbe() { arm(); }
  ~StallProbe() { Tcl_DeleteTimerHandler(token_); }
  StallProbe(const StallProbe&) = delete;
  StallProbe& operator=(const StallProbe&) = delete;

  void start() {
    longest_ = 0;
    last_ = Clock::now();
    measuring_ = true;
  }
  // The longest gap since start(), including the gap up to now.
  double stop() {
    tick();
    measuring_ = false;
    return longest_;
  }

 private:
  void arm() { token_ = Tcl_CreateTimerHandler(1, &StallProbe::fire, this); }
  static void fire(ClientData self) {
    auto* p = static_cast<StallProbe*>(self);
    p->tick();
    p->arm();
  }
  void tick() {
    const Clock::time_point now = Clock::now();
    if (measuring_) longest_ = std::max(longest_, std::chrono::duration<double, std::milli>(now - last_).count());
    last_ = now;
  }

  Tcl_TimerToken token_ = nullptr;
  Clock::time_point last_ = Clock::now();
  double longest_ = 0;
  bool measuring_ = false;
};

// Runs the event loop from the window's showing until the start-up's work after the first drawing has ended,
// as a user finds the window: every onboarding screen built and in the grid. Throws after a minute.
inline void run_until_started(tk::Interp& interp, app::MainApplication& shell) {
  const std::size_t onboarding = screens::program_screens().onboarding.size();
  const Clock::time_point start = Clock::now();
  interp.call("update");
  while (interp.call("grid", "slaves", shell.container().path()).to_list().size() < onboarding) {
    if (ms_since(start) > 60000) throw std::runtime_error("the start-up did not end");
    interp.do_one_event(true);
  }
}

// One program, signed out, with the sign-in form holding the funded user's name and password. With
// `probe_stalls`, `probe` runs from the moment the window is shown: startup_stall_ms is the longest stall until
// the start-up's work (the first drawing, the other onboarding screens built and put in the grid) has ended.
struct EntryProgram {
  explicit EntryProgram(test::Devnet& devnet, bool probe_stalls = false)
      : session(devnet.new_session()),
        engine(session.settings, devnet.new_account()),
        shell(interp, &*engine, app::Timings{}, screens::program_screens()),
        sign_in(dynamic_cast<screens::Window&>(*shell.frame("Window"))) {
    if (probe_stalls) probe.emplace().start();
    const Clock::time_point shown = Clock::now();
    shell.show_window();
    run_until_started(interp, shell);
    if (probe) startup_stall_ms = probe->stop();
    startup_wall_ms = ms_since(shown);
    run_until([&] { return quiet(); });  // the start-up price fetch has ended: an entry need not wait for it
    sign_in.entry_1.set("alice");
    sign_in.entry_2.set("correct horse");
  }

  // Runs the event loop until done() (true) or `timeout_ms` (false).
  bool run_until(const std::function<bool()>& done, int timeout_ms = 60000) {
    const Clock::time_point start = Clock::now();
    while (!done()) {
      if (ms_since(start) > timeout_ms) return false;
      interp.do_one_event(false);
      if (!done()) interp.do_one_event(true);
    }
    return true;
  }
  // Runs `action` from the event loop (as a click's handler runs) and then the loop until the action's work,
  // background jobs and the building of screens included, has ended and Tk has drawn what it changed.
  bool run_from_loop(const std::function<void()>& action, int timeout_ms = 60000) {
    bool ran = false;
    struct Call {
      const std::function<void()>* fn;
      bool* ran;
    } call{&action, &ran};
    Tcl_CreateTimerHandler(
        0,
        [](ClientData data) {
          auto* c = static_cast<Call*>(data);
          (*c->fn)();
          *c->ran = true;
        },
        &call);
    if (!run_until([&] { return ran && quiet(); }, timeout_ms)) return false;
    interp.call("update");  // what changed, drawn (Tk syncs with the X server: expose events included)
    return true;
  }
  // No background job and no wallet entry under way (its screens are built one per pass of the loop).
  bool quiet() const { return tk::background_jobs_in_flight() == 0 && !shell.entry_under_way(); }
  // The wallet is open: the dashboard is registered and on top.
  bool wallet_open() {
    const screens::Screen* dashboard = shell.frame("MainWindow");
    if (!dashboard) return false;
    const auto stacked = shell.container().children();
    return !stacked.empty() && stacked.back() == dashboard->frame().path();
  }

  test::Devnet::Session session;
  test::SignedInEngine engine;
  tk::Interp interp;
  app::MainApplication shell;
  screens::Window& sign_in;
  std::optional<StallProbe> probe;
  double startup_stall_ms = 0, startup_wall_ms = 0;
};

}  // namespace corvelle::bench
