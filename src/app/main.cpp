// Corvelle: engine set-up, then the window with its onboarding screens, then the event loop.
// Exit status 0 when the window is closed (exit link or title bar), 1 when start-up fails; a failed start-up
// never shows the window.
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <utility>

#include "app/main_application.h"
#include "app/no_core_dumps.h"
#include "app/start_password.h"
#include "app/timings.h"
#include "engine/engine.h"
#include "engine/settings.h"
#include "net/curl_library.h"
#include "net/printable.h"
#include "screens/registry.h"
#include "screens/screen.h"
#include "tk/background.h"
#include "tk/interp.h"

namespace {

corvelle::app::Timings timings_from_environment() {
  const char* text = std::getenv("CORVELLE_TIMINGS");
  return text ? corvelle::app::Timings::parse(text) : corvelle::app::Timings{};
}

// Screenshots and scripted runs may start on another screen: CORVELLE_START_SCREEN=<key>. A signed-in screen
// needs the signed-in screens built first, for the user CORVELLE_START_USER names; that user's password must
// come with it (CORVELLE_START_PASSWORD), exactly as the sign-in screen would ask for it.
void show_start_screen(corvelle::app::MainApplication& app, corvelle::engine::Engine& engine,
                       const std::optional<corvelle::crypto::SecretText>& password) {
  const char* key = std::getenv("CORVELLE_START_SCREEN");
  if (!key || !*key) return;
  const char* user = std::getenv("CORVELLE_START_USER");
  if (user && *user) {
    const auto profiles = engine.load_user_data();
    const auto profile = profiles.find(user);
    if (!password || !profile || profile->password != *password) {
      throw std::runtime_error("CORVELLE_START_USER needs that user's password in CORVELLE_START_PASSWORD");
    }
    engine.set_log_username(user);
  }
  if (!app.frame(key)) {
    // The signed-in screens show the start-up prices. The window is not shown yet: nothing else waits.
    engine.wait_for_prices();
    if (!app.add_frames()) throw std::runtime_error("cannot build the signed-in screens");
  }
  app.show_frame(key);
}

}  // namespace

int main() {
  // Before anything secret is in memory: no core file, no reading of this process by others of its user.
  try {
    corvelle::app::forbid_core_dumps();
  } catch (const std::exception& e) {
    std::cerr << "Corvelle could not start: " << corvelle::net::printable(e.what()) << std::endl;
    return 1;
  }
  // Pictures are large blocks (decoded pixels, Tk's copies of them): with a fixed threshold every such block
  // comes from the kernel and goes back to it when freed, instead of staying in the heap once freed.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  // First of all, while the program is one thread and has started nothing: no child may inherit it.
  std::optional<corvelle::crypto::SecretText> start_password = corvelle::app::take_start_password();
  try {
    // An installed program needs its artwork beside it; only test builds may draw from the checkout.
    corvelle::screens::check_artwork();
    const auto settings_file = corvelle::engine::settings_path();
    corvelle::engine::Settings settings = corvelle::engine::read_settings(settings_file);
    // libcurl loads on its own thread from here while Tk starts; the address check below waits for it.
    corvelle::net::CurlLoading curl_loading;
    corvelle::tk::Interp interp;
    // The settings are whole before the engine touches the key file. No window is shown yet: Tk maps it
    // only once the screens are built and the event loop runs.
    corvelle::engine::check_addresses(settings, settings_file);
    // The engine (key file) before any screen exists; its data files are in the working directory.
    corvelle::engine::Engine engine(std::move(settings));
#ifdef CORVELLE_E2E_READABLE
    // The whole-program tests' build only (build/tests/e2e/corvelle_e2e, tests/CMakeLists.txt; never
    // installed): the application takes its name back on the display and answers Tk's send, through which
    // the test scripts read the window (tests/e2e/lib/peek.tcl). The program itself answers no send.
    interp.call("tk", "appname", "corvelle");
#endif
    corvelle::app::MainApplication app(interp, &engine, timings_from_environment(),
                                       corvelle::screens::program_screens());
    show_start_screen(app, engine, start_password);
    start_password.reset();
    app.run();
    // A transfer under way when the window closed may finish (it is journaled before it is sent, so one cut
    // short is settled at the next press); no worker may outlive the engine it uses. One still held by the
    // network past every request's deadline is left to the process's end, without tearing the engine down.
    if (!corvelle::tk::stop_background_work(std::chrono::seconds(40))) {
      std::cout.flush();
      std::_Exit(0);
    }
    return 0;
  } catch (const std::exception& e) {
    // The failure may quote the settings file, a path or a service's reply.
    std::cerr << "Corvelle could not start: " << corvelle::net::printable(e.what()) << std::endl;
    return 1;
  }
}
