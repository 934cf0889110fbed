// Corvelle: engine set-up, then the window with its onboarding screens, then the event loop.
// Exit status 0 when the window is closed (exit link or title bar), 1 when start-up fails; a failed start-up
// never shows the window.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "app/main_application.h"
#include "app/timings.h"
#include "screens/registry.h"
#include "tk/interp.h"

namespace {

namespace fs = std::filesystem;

// Stand-in for the engine's settings reader until the engine lands: finds the settings file and checks that
// every setting is there, naming a missing one and the file (never a value).
void check_settings() {
  fs::path file;
  if (const char* p = std::getenv("CORVELLE_SETTINGS"); p && *p) {
    file = p;
  } else if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) {
    file = fs::path(x) / "corvelle" / "settings.json";
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    file = fs::path(h) / ".config" / "corvelle" / "settings.json";
  } else {
    throw std::runtime_error("no settings file: set CORVELLE_SETTINGS");
  }
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read the settings file " + file.string());
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (!j.is_object()) throw std::runtime_error("the settings file " + file.string() + " is not a JSON object");
  for (const char* key : {"api_key", "api_key_h", "api_key_price", "price_api_url", "explorer_api_url",
                          "help_page_url"}) {
    if (!j.contains(key) || !j[key].is_string()) {
      throw std::runtime_error("the setting " + std::string(key) + " is missing from " + file.string());
    }
  }
}

corvelle::app::Timings timings_from_environment() {
  const char* spec = std::getenv("CORVELLE_TIMINGS");
  return spec ? corvelle::app::Timings::parse(spec) : corvelle::app::Timings{};
}

// Screenshots and scripted runs may start on another screen: CORVELLE_START_SCREEN=<key>. A signed-in screen
// needs the signed-in screens built first.
void show_start_screen(corvelle::app::MainApplication& app) {
  const char* key = std::getenv("CORVELLE_START_SCREEN");
  if (!key || !*key) return;
  if (!app.frame(key) && !app.add_frames()) throw std::runtime_error("cannot build the signed-in screens");
  app.show_frame(key);
}

}  // namespace

int main() {
  try {
    check_settings();
    corvelle::tk::Interp interp;
    corvelle::app::MainApplication app(interp, nullptr, timings_from_environment(),
                                       corvelle::screens::program_screens());
    show_start_screen(app);
    app.run();
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "Corvelle could not start: " << e.what() << std::endl;
    return 1;
  }
}
