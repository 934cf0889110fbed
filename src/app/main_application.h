#pragma once
// The shell: the program's one root window, the registry of live screens by key, and the operations screens
// use to move between screens (show_frame), to open the wallet (add_frames), to drop screens at log-out
// (destroy_window) and to end the program (close_app). Screens never call each other, only this.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/screen_registry.h"
#include "app/timings.h"
#include "tk/interp.h"
#include "tk/owner.h"
#include "tk/widget.h"

namespace corvelle::engine {
class Engine;
}

namespace corvelle::app {

// What a wallet entry shows in red on its own screen when the signed-in screens cannot be built.
inline constexpr const char* kWalletOpenFailed = "Could not open the wallet!";

class MainApplication : public tk::Owner {
 public:
  // Sets up the root window (withdrawn until run()), builds the onboarding screens of the registry in order
  // and shows "Window". A failing screen constructor throws out of here: start-up has failed.
  MainApplication(tk::Interp& interp, engine::Engine* engine, Timings timings, ScreenRegistry registry);
  ~MainApplication() override;

  // Raises the screen registered under page_name above all others, once its pictures are in place. Throws
  // std::out_of_range when no screen has that key; the display does not change then.
  void show_frame(const std::string& page_name);
  // Builds the signed-in screens in order, registers and grids each and raises none. When one constructor
  // fails, the screens this call built are destroyed again, the registry is as it was, the failure goes to
  // standard error and the result is false: the calling screen stays and shows kWalletOpenFailed.
  bool add_frames();
  // Unregisters and destroys the screen under page_name; writes "Window <key> not found." to standard output
  // when there is none. May be called from a handler of the screen it destroys: the C++ object lives on, inert,
  // until the event loop is idle.
  void destroy_window(const std::string& page_name);
  // Destroys the root window: the event loop returns and the program ends.
  void close_app();
  // Passes a notice to every registered screen (Screen::notice). A screen that fails on it is reported to
  // standard error; the others still hear it.
  void notify_screens(std::string_view what);

  // Maps the root window and runs the event loop until the root window is destroyed.
  void run();
  // Maps the root window (run() does this; tests that do not run the loop call it themselves). Screens built
  // at start-up and not shown yet take their place in the grid, and their pictures start decoding, once the
  // window has first been drawn.
  void show_window();

  // The registry: the live screen under key, or nullptr.
  screens::Screen* frame(const std::string& key) const;
  const std::map<std::string, std::unique_ptr<screens::Screen>>& frames() const { return frames_; }
  // Screens replaced in the registry by a newer one of the same key; alive and hidden until the program ends.
  const std::vector<std::unique_ptr<screens::Screen>>& replaced_screens() const { return replaced_; }

  tk::Widget root() const { return root_; }
  const tk::Frame& container() const { return container_; }
  // The wallet engine the screens call. Throws std::logic_error when the shell was built without one.
  engine::Engine& engine() const;
  const Timings& timings() const { return timings_; }

 private:
  // Builds a screen; in_grid puts it into the container's one cell at once (on top of the others).
  std::unique_ptr<screens::Screen> build(const ScreenFactory& factory, bool in_grid);
  void grid(const screens::Screen& screen);
  bool in_grid(const screens::Screen& screen) const;
  void register_screen(const std::string& key, std::unique_ptr<screens::Screen> screen);
  void bury(std::unique_ptr<screens::Screen> screen);
  static void flush_graveyard(void* self);
  // Once the window's first drawing is done: the screens not shown yet join the grid and their pictures start
  // decoding.
  void after_first_drawing();
  // The latest moment after show_window() for that when no exposure of the window is seen.
  static constexpr int kRestLatestMs = 1000;

  engine::Engine* engine_;
  Timings timings_;
  ScreenRegistry registry_;
  tk::Widget root_;
  tk::Frame container_;
  std::map<std::string, std::unique_ptr<screens::Screen>> frames_;
  std::vector<std::unique_ptr<screens::Screen>> replaced_;
  std::vector<std::unique_ptr<screens::Screen>> graveyard_;
  bool flush_scheduled_ = false;
  screens::Screen* shown_ = nullptr;  // the screen raised last
  bool first_drawing_seen_ = false;
};

}  // namespace corvelle::app
