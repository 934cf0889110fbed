#pragma once
// The shell: the program's one root window, the registry of live screens by key, and the operations screens
// use to move between screens (show_frame), to open the wallet (add_frames), to drop screens at log-out
// (destroy_window) and to end the program (close_app). Screens never call each other, only this.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/screen_registry.h"
#include "app/timings.h"
#include "tk/interp.h"
#include "tk/owner.h"
#include "tk/secret_clipboard.h"
#include "tk/widget.h"

namespace corvelle::engine {
class Engine;
struct WalletEntryReads;
}

namespace corvelle::app {

// What a wallet entry shows in red on its own screen when the signed-in screens cannot be built.
inline constexpr const char* kWalletOpenFailed = "Could not open the wallet!";
// The same when the node serves another chain than the main network: its balances are no main-network values.
inline constexpr const char* kOtherChain = "Not an Ethereum mainnet node!";

class MainApplication : public tk::Owner {
 public:
  // Sets up the root window (withdrawn until run()), builds the first onboarding screen of the registry and
  // shows "Window". The other onboarding screens follow in registry order once the window has first been drawn
  // (one per pass of the event loop), or all at once as soon as anything looks at the registry (frame, frames,
  // show_frame...), whichever comes first. A failing screen constructor throws out of here, or out of that
  // look; after the first drawing it ends the event loop and run() throws it: start-up has failed.
  MainApplication(tk::Interp& interp, engine::Engine* engine, Timings timings, ScreenRegistry registry);
  ~MainApplication() override;

  // Raises the screen registered under page_name above all others, once its pictures are in place. Throws
  // std::out_of_range when no screen has that key; the display does not change then.
  void show_frame(const std::string& page_name);
  // The screen the user sees: the one raised last (nullptr once it is destroyed, until another is raised).
  const screens::Screen* on_top() const { return shown_; }
  // Builds the signed-in screens in order, registers and grids each and raises none. When one constructor
  // fails, the screens this call built are destroyed again, the registry is as it was, the failure goes to
  // standard error and the result is false: the calling screen stays and shows kWalletOpenFailed.
  bool add_frames();
  // The same for a wallet entry, with the answers of its reads (entry_reads() holds them while each screen is
  // built), one screen per pass of the event loop so that the window keeps drawing. done(opened) follows once
  // the screens are registered (true) or, a constructor having failed, destroyed again (false).
  void add_frames(std::shared_ptr<const engine::WalletEntryReads> reads, std::function<void(bool opened)> done);
  // The answers of the wallet entry whose screens are being built, or nullptr: a screen built without them
  // reads its values itself.
  const engine::WalletEntryReads* entry_reads() const { return entry_reads_; }

  // A wallet entry under way, from the click that starts it to its last step. begin_entry answers false and
  // does nothing while one is (a second click); otherwise it marks one under way and puts Tk's busy cursor
  // over the window (`tk busy`, which also holds pointer input back) until end_entry.
  bool begin_entry();
  void end_entry();
  bool entry_under_way() const { return entry_under_way_; }
  // True while a wallet entry's add_frames builds its screens.
  bool building_frames() const { return building_frames_; }
  // Unregisters and destroys the screen under page_name; writes "Window <key> not found." to standard output
  // when there is none. May be called from a handler of the screen it destroys: the C++ object lives on, inert,
  // until the event loop is idle.
  void destroy_window(const std::string& page_name);
  // Destroys the root window: the event loop returns and the program ends. A secret the program put on the
  // clipboard is taken back first.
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

  // The registry: the live screen under key, or nullptr. A key not found builds the onboarding screens still
  // due first.
  screens::Screen* frame(const std::string& key);
  const std::map<std::string, std::unique_ptr<screens::Screen>>& frames();
  // Screens replaced in the registry by a newer one of the same key; alive and hidden until the program ends.
  const std::vector<std::unique_ptr<screens::Screen>>& replaced_screens() const { return replaced_; }

  tk::Widget root() const { return root_; }
  // Where screens put a recovery phrase or a private key the user copies: log-out and the program's end take it
  // back from the clipboard unless someone copied something else since.
  tk::SecretClipboard& secret_clipboard() { return secret_clipboard_; }
  const tk::Frame& container() const { return container_; }
  // The wallet engine the screens call. Throws std::logic_error when the shell was built without one.
  engine::Engine& engine() const;
  const Timings& timings() const { return timings_; }

 private:
  // Builds a screen; in_grid puts it into the container's one cell at once (on top of the others).
  std::unique_ptr<screens::Screen> build(const ScreenFactory& factory, bool in_grid);
  void grid(const screens::Screen& screen);
  bool in_grid(const screens::Screen& screen) const;
  // The signed-in screens being built by one add_frames, in registry order.
  struct Building {
    std::shared_ptr<const engine::WalletEntryReads> reads;
    std::vector<std::pair<std::string, std::unique_ptr<screens::Screen>>> built;
    std::size_t next = 0;
  };
  // Builds the next screen of `b`; on a failure destroys what `b` built, reports it and answers false.
  bool build_next(Building& b);
  void build_step(std::shared_ptr<Building> b, std::function<void(bool)> done);
  void register_screen(const std::string& key, std::unique_ptr<screens::Screen> screen);
  // Builds the onboarding screens not built yet, in registry order; build_next_onboarding the next one alone.
  void build_onboarding();
  screens::Screen& build_next_onboarding();
  // After the first drawing: the onboarding screens not built yet, one per pass of the event loop, each built and
  // put in the grid; then the pictures of the screens not shown yet start decoding. A screen that fails ends the
  // event loop (run() throws).
  void finish_startup();
  void bury(std::unique_ptr<screens::Screen> screen);
  static void flush_graveyard(void* self);
  // Once the window's first drawing is done: the onboarding screens still due are built (finish_startup), the
  // screens not shown yet join the grid and their pictures start decoding.
  void after_first_drawing();
  // The latest moment after show_window() for that when no exposure of the window is seen.
  static constexpr int kRestLatestMs = 1000;

  engine::Engine* engine_;
  Timings timings_;
  ScreenRegistry registry_;
  tk::Widget root_;
  tk::Frame container_;
  tk::SecretClipboard secret_clipboard_;
  std::map<std::string, std::unique_ptr<screens::Screen>> frames_;
  std::size_t onboarding_built_ = 0;  // the registry's onboarding screens built so far
  std::string startup_failure_;       // a screen that could not be built after the first drawing
  std::vector<std::unique_ptr<screens::Screen>> replaced_;
  std::vector<std::unique_ptr<screens::Screen>> graveyard_;
  bool flush_scheduled_ = false;
  const engine::WalletEntryReads* entry_reads_ = nullptr;
  bool entry_under_way_ = false;
  bool building_frames_ = false;
  std::weak_ptr<Building> building_;  // the screens of the entry being built, for a shell that goes meanwhile
  screens::Screen* shown_ = nullptr;  // the screen raised last
  bool first_drawing_seen_ = false;
};

}  // namespace corvelle::app
