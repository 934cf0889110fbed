#include "app/main_application.h"

#include <tcl.h>

#include <iostream>
#include <stdexcept>

#include "net/printable.h"
#include "screens/screen.h"
#include "tk/pictures.h"

namespace corvelle::app {

MainApplication::MainApplication(tk::Interp& interp, engine::Engine* engine, Timings timings,
                                 ScreenRegistry registry)
    : tk::Owner(interp), engine_(engine), timings_(timings), registry_(std::move(registry)), root_(interp, "."),
      secret_clipboard_(interp) {
  // The window first shows when the event loop starts; a start-up that fails never shows it.
  interp.call("wm", "withdraw", ".");
  interp.call("wm", "title", ".", "Corvelle");
  interp.call("wm", "geometry", ".", "1080x720");
  root_.configure({{"-background", "#0C0C0C"}});
  interp.call("wm", "resizable", ".", 0, 0);

  container_ = tk::Frame::create(root_);
  container_.pack({{"-side", "top"}, {"-fill", "both"}, {"-expand", 1}});
  interp.call("grid", "rowconfigure", container_.path(), 0, "-weight", 1);
  interp.call("grid", "columnconfigure", container_.path(), 0, "-weight", 1);
  interp.call("grid", "rowconfigure", container_.path(), 0, "-minsize", 720, "-weight", 1);
  interp.call("grid", "columnconfigure", container_.path(), 0, "-minsize", 1080, "-weight", 1);
  interp.call("grid", "columnconfigure", container_.path(), 1, "-weight", 1);

  // The first screen alone before the window first shows: its pictures are decoded meanwhile. The other
  // screens, their pictures and their place in the grid wait until the first drawing is done
  // (after_first_drawing), so that the window first draws only the screen on top, as soon as it can.
  if (!registry_.onboarding.empty()) {
    const ScreenFactory& first = registry_.onboarding.front();
    register_screen(first.key, build(first, false));
    onboarding_built_ = 1;
  }
  tk::Pictures::of(interp).hold(true);
  if (frame("Window")) show_frame("Window");
}

screens::Screen& MainApplication::build_next_onboarding() {
  const ScreenFactory& f = registry_.onboarding[onboarding_built_++];
  auto screen = build(f, false);
  // Stacked as if built before the screen on show was raised: just below it, above the ones built before.
  if (shown_) interp().call("lower", screen->frame().path(), shown_->frame().path());
  screens::Screen& built = *screen;
  register_screen(f.key, std::move(screen));
  return built;
}

void MainApplication::build_onboarding() {
  while (onboarding_built_ < registry_.onboarding.size()) build_next_onboarding();
}

void MainApplication::finish_startup() {
  if (!interp().has_main_window()) return;  // the window has been closed meanwhile
  try {
    if (onboarding_built_ < registry_.onboarding.size()) {
      grid(build_next_onboarding());
      // The next screen in a later pass of the event loop: what the user does meanwhile is answered.
      when_idle([this] { finish_startup(); });
      return;
    }
  } catch (const std::exception& e) {
    // Start-up has failed after all: the loop ends and run() reports it.
    startup_failure_ = e.what();
    close_app();
    return;
  }
  // Below the screen on top: joining the grid changes no stacking order.
  for (const auto& [key, screen] : frames_) {
    if (!in_grid(*screen)) grid(*screen);
  }
  tk::Pictures& pictures = tk::Pictures::of(interp());
  pictures.hold(false);
  pictures.start_held();
}

MainApplication::~MainApplication() {
  if (flush_scheduled_) Tcl_CancelIdleCall(&MainApplication::flush_graveyard, this);
  // Screens of an entry still being built go with the registered ones, while the shell is whole.
  if (auto b = building_.lock()) b->built.clear();
  graveyard_.clear();
  frames_.clear();
  replaced_.clear();
}

std::unique_ptr<screens::Screen> MainApplication::build(const ScreenFactory& factory, bool in_grid) {
  auto screen = factory.make(container_, *this);
  if (!screen) throw std::logic_error("the factory of " + factory.key + " made no screen");
  if (in_grid) grid(*screen);
  return screen;
}

void MainApplication::grid(const screens::Screen& screen) {
  screen.frame().grid({{"-row", 0}, {"-column", 0}, {"-sticky", "nsew"}});
}

bool MainApplication::in_grid(const screens::Screen& screen) const {
  return !interp().call("winfo", "manager", screen.frame().path()).str().empty();
}

void MainApplication::register_screen(const std::string& key, std::unique_ptr<screens::Screen> screen) {
  auto it = frames_.find(key);
  if (it != frames_.end()) {
    // The older screen stays alive and hidden below the newer ones; no key reaches it any more.
    replaced_.push_back(std::move(it->second));
    it->second = std::move(screen);
  } else {
    frames_.emplace(key, std::move(screen));
  }
}

const std::map<std::string, std::unique_ptr<screens::Screen>>& MainApplication::frames() {
  build_onboarding();
  return frames_;
}

screens::Screen* MainApplication::frame(const std::string& key) {
  auto it = frames_.find(key);
  if (it == frames_.end() && onboarding_built_ < registry_.onboarding.size()) {
    build_onboarding();
    it = frames_.find(key);
  }
  return it == frames_.end() ? nullptr : it->second.get();
}

void MainApplication::show_frame(const std::string& page_name) {
  screens::Screen* screen = frame(page_name);
  if (!screen) throw std::out_of_range("no screen is registered under " + page_name);
  screen->ensure_pictures();
  if (!in_grid(*screen)) grid(*screen);
  screen->frame().raise();
  shown_ = screen;
}

bool MainApplication::build_next(Building& b) {
  const ScreenFactory& f = registry_.signed_in[b.next++];
  entry_reads_ = b.reads.get();
  try {
    b.built.emplace_back(f.key, build(f, true));
  } catch (const std::exception& e) {
    entry_reads_ = nullptr;
    std::cerr << "could not build the signed-in screens: " << net::printable(e.what()) << std::endl;
    for (auto it = b.built.rbegin(); it != b.built.rend(); ++it) bury(std::move(it->second));
    b.built.clear();
    return false;
  }
  entry_reads_ = nullptr;
  return true;
}

bool MainApplication::add_frames() {
  Building b;
  while (b.next < registry_.signed_in.size()) {
    if (!build_next(b)) return false;
  }
  for (auto& [key, screen] : b.built) register_screen(key, std::move(screen));
  return true;
}

void MainApplication::add_frames(std::shared_ptr<const engine::WalletEntryReads> reads,
                                 std::function<void(bool)> done) {
  auto b = std::make_shared<Building>();
  b->reads = std::move(reads);
  building_ = b;
  building_frames_ = true;
  build_step(std::move(b), std::move(done));
}

void MainApplication::build_step(std::shared_ptr<Building> b, std::function<void(bool)> done) {
  if (b->next < registry_.signed_in.size()) {
    if (!build_next(*b)) {
      building_frames_ = false;
      done(false);
      return;
    }
    // Beneath the screen on show until the entry raises the dashboard: the loop draws between the steps.
    interp().call("lower", b->built.back().second->frame().path());
    // The next screen once the loop has handled what came in meanwhile (drawing, timers).
    when_idle([this, b, done = std::move(done)]() mutable { build_step(std::move(b), std::move(done)); });
    return;
  }
  for (auto& [key, screen] : b->built) register_screen(key, std::move(screen));
  building_frames_ = false;
  done(true);
}

bool MainApplication::begin_entry() {
  if (entry_under_way_) return false;
  entry_under_way_ = true;
  interp().call("tk", "busy", "hold", root_.path());
  return true;
}

void MainApplication::end_entry() {
  if (!entry_under_way_) return;
  entry_under_way_ = false;
  interp().call("tk", "busy", "forget", root_.path());
}

void MainApplication::destroy_window(const std::string& page_name) {
  build_onboarding();
  auto it = frames_.find(page_name);
  if (it == frames_.end()) {
    std::cout << "Window " << net::printable(page_name) << " not found." << std::endl;
    return;
  }
  auto screen = std::move(it->second);
  frames_.erase(it);
  bury(std::move(screen));
}

void MainApplication::bury(std::unique_ptr<screens::Screen> screen) {
  if (shown_ == screen.get()) shown_ = nullptr;
  screen->retire();
  // The screen may be running one of its own handlers right now (log-out): free it once the loop is idle.
  graveyard_.push_back(std::move(screen));
  if (!flush_scheduled_) {
    flush_scheduled_ = true;
    Tcl_DoWhenIdle(&MainApplication::flush_graveyard, this);
  }
}

void MainApplication::flush_graveyard(void* self) {
  auto* app = static_cast<MainApplication*>(self);
  app->flush_scheduled_ = false;
  auto dead = std::move(app->graveyard_);
  app->graveyard_.clear();
}

void MainApplication::close_app() {
  secret_clipboard_.take_back();
  root_.destroy();
}

void MainApplication::notify_screens(std::string_view what) {
  build_onboarding();
  std::vector<screens::Screen*> listeners;
  for (const auto& [key, screen] : frames_) listeners.push_back(screen.get());
  for (screens::Screen* screen : listeners) {
    try {
      screen->notice(what);
    } catch (const std::exception& e) {
      tk::Interp::report_background_error(e.what());
    }
  }
}

void MainApplication::show_window() {
  interp().call("wm", "deiconify", ".");
  after_first_drawing();
}

void MainApplication::after_first_drawing() {
  if (first_drawing_seen_) return;
  first_drawing_seen_ = true;
  auto rest = [this] {
    if (!interp().has_main_window()) return;
    // A round trip to the X server: it has drawn everything sent so far when the answer comes.
    interp().call("winfo", "pointerxy", ".");
    finish_startup();
  };
  // The screen on top draws when it is first exposed, in idle handlers queued before this one. Without an
  // exposure (a window never seen) the rest follows a little later.
  tk::Timer* fallback = &after(kRestLatestMs, rest);
  tk::Widget watched = root_;
  if (shown_) {
    try {
      watched = shown_->canvas();
    } catch (const std::logic_error&) {
      watched = shown_->frame();
    }
  }
  bind(watched, "<Expose>", [this, rest, fallback](const tk::Event&) {
    if (!fallback->pending()) return;
    fallback->cancel();
    // Two passes of idle handlers later: the widgets inside the screen (entries, buttons) have windows of their
    // own, exposed with it and drawn in the first pass after their own exposures.
    when_idle([this, rest] { when_idle(rest); });
  }, true);
}

void MainApplication::run() {
  show_window();
  interp().main_loop();
  if (!startup_failure_.empty()) throw std::runtime_error(startup_failure_);
}

engine::Engine& MainApplication::engine() const {
  if (!engine_) throw std::logic_error("the shell was built without a wallet engine");
  return *engine_;
}

}  // namespace corvelle::app
