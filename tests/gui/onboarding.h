#pragma once
// The onboarding screens under test: the real screens and the real engine, with its data files in a fresh
// folder and its node and price service played by one loopback server. The signed-in screens are stand-ins:
// a dashboard that reads the signed-in user's address as the real one does, or one that cannot be built.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/main_application.h"
#include "engine/engine.h"
#include "gui/harness.h"
#include "screens/registry.h"
#include "screens/screen.h"
#include "support/loopback_server.h"
#include "support/paths.h"
#include "support/price_stand_in.h"
#include "support/plain_text.h"

namespace corvelle::test {

inline const std::vector<std::string> kOnboardingKeys = {"Window",   "Window2",  "Window3",   "Window4", "Window5",
                                                         "Window6",  "Window6_2", "Window7",  "Window8", "Window9",
                                                         "Window10", "Window11", "Window12", "Window13"};

// A phrase with a published first Ether account.
inline constexpr const char* kKnownPhrase =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";
inline constexpr const char* kKnownAddress = "0x9858EfFD232B4033E47d90003D41EC34EcaEda94";

// The node answers the connectivity test and its chain id (`chain_id`) while `node_up`; the explorer knows
// nothing. The price service (a server of its own) answers every token's price with kTokenPrice and Ether's with
// kEtherPrice, and notes each request it gets; made with prices held, it answers none until release_prices().
inline constexpr double kTokenPrice = 2.5;
inline constexpr double kEtherPrice = 3456.78;

using Prices = PriceStandIn::Replies;

class Services {
 public:
  explicit Services(Prices prices = Prices::answered)
      : prices_(kTokenPrice, kEtherPrice, prices), server_([this](const LoopbackRequest& r) {
          LoopbackReply reply;
          if (r.method == "POST") {
            ++node_requests;
            if (!node_up) return LoopbackReply{503, "service unavailable", "text/plain"};
            if (r.body.find("\"eth_chainId\"") != std::string::npos) {
              const long id = chain_id;
              if (id < 0) return LoopbackReply{503, "service unavailable", "text/plain"};
              std::ostringstream hex;
              hex << std::hex << id;
              reply.body = R"({"jsonrpc":"2.0","id":1,"result":"0x)" + hex.str() + R"("})";
              return reply;
            }
            reply.body = R"({"jsonrpc":"2.0","id":1,"result":"stand-in/1.0"})";
            return reply;
          }
          reply.status = 404;
          reply.body = "{}";
          return reply;
        }) {}

  engine::Settings settings(const std::string& help_page_url = "https://help.example/corvelle") const {
    return {server_.url(), "explorer-key", "price-key", prices_.url(), server_.url(), help_page_url};
  }

  // The price requests so far, oldest first: "ether" or the token's contract.
  std::vector<std::string> price_requests() { return prices_.requests(); }
  // Answers the price requests held so far and every later one at once.
  void release_prices() { prices_.release(); }

  std::atomic<bool> node_up{true};
  std::atomic<long> chain_id{1};  // the node's chain; below 0, its chain id request fails
  std::atomic<int> node_requests{0};  // every request to the node, answered or not

 private:
  PriceStandIn prices_;
  LoopbackServer server_;
};

// Stand-in for the dashboard: like the real one, its constructor reads the signed-in user's profile and the
// kept prices. Counts the dashboards built in the process.
class FakeDashboard : public screens::Screen {
 public:
  FakeDashboard(const tk::Widget& parent, app::MainApplication& controller)
      : Screen(parent, controller, "assets/none"),
        address(engine().get_log_user_address()),
        prices(engine().get_prices_before()),
        ether_price(engine().get_price_eth_before()) {
    create_canvas();
    ++built;
  }
  std::string address;
  engine::PriceList prices;
  engine::Price ether_price;
  static inline int built = 0;
};

enum class SignedIn { opens, fails };

inline app::ScreenRegistry onboarding_registry(SignedIn signed_in = SignedIn::opens) {
  app::ScreenRegistry r;
  r.onboarding = screens::program_screens().onboarding;
  if (signed_in == SignedIn::opens) {
    r.signed_in = {{"MainWindow", app::make_screen<FakeDashboard>()}};
  } else {
    r.signed_in = {{"MainWindow", app::make_screen<FakeDashboard>()},
                   {"MainWindowSet", [](const tk::Widget&, app::MainApplication&) -> std::unique_ptr<screens::Screen> {
                      throw std::runtime_error("the settings screen could not read its data");
                    }}};
  }
  return r;
}

// The program's onboarding screens on a real engine whose files lie in a fresh folder (also the working
// directory while the object lives).
struct Onboarding {
  explicit Onboarding(Gui& g, SignedIn signed_in = SignedIn::opens, app::Timings timings = fast_timings(),
                      const std::string& help_page_url = "https://help.example/corvelle",
                      Prices prices = Prices::answered)
      : gui(g),
        cwd(data.path()),
        services(prices),
        engine(services.settings(help_page_url), data.path()),
        app(gui.interp(), &engine, timings, onboarding_registry(signed_in)) {
    app.show_window();
    gui.settle();
  }
  // Reads still under way use the engine: let them end first (prices a test held included).
  ~Onboarding() {
    services.release_prices();
    finish_entry();
  }

  // Runs the event loop until the wallet entry under way, if any, has ended (its reads answered and its
  // screens built).
  void finish_entry() {
    gui.drain();
    gui.run_until([&] { return !app.entry_under_way(); }, 120000);
  }

  template <class T>
  T& screen(const std::string& key) {
    auto* s = dynamic_cast<T*>(app.frame(key));
    if (!s) throw std::logic_error("no screen of that class under " + key);
    return *s;
  }

  // The key of the screen the user sees: the registered screen highest in the stacking order of the
  // container. (Asked of Tk rather than of the X server, where the windows of tests running beside this one
  // may lie on top.)
  std::string visible() {
    gui.settle();
    const auto stacked = app.container().children();
    for (auto it = stacked.rbegin(); it != stacked.rend(); ++it) {
      for (const auto& [key, s] : app.frames()) {
        if (s->frame().path() == *it) return key;
      }
    }
    return "(none)";
  }

  // The widget a user's click at a point of the window (canvas pixels) lands on: the topmost widget placed
  // over that point of the visible screen's canvas, else the canvas.
  tk::Widget widget_at(double x, double y) {
    screens::Screen* s = app.frame(visible());
    if (!s) throw std::logic_error("no screen shows");
    const auto children = s->canvas().children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      tk::Widget w(gui.interp(), *it);
      if (!w.is_mapped()) continue;
      const int wx = w.winfo("x").to_int(), wy = w.winfo("y").to_int();
      if (x >= wx && x < wx + w.width() && y >= wy && y < wy + w.height()) return w;
    }
    return s->canvas();
  }
  void click_at(double x, double y) { gui.click(widget_at(x, y)); }

  // The picture an image item or a button shows now, by the file names load_images kept it under; "(not an
  // image of the screen ...)" when it shows an image the screen no longer keeps.
  static Picture shows(screens::Screen& s, const std::string& image_name) { return picture_in(s, image_name); }
  static Picture shows(screens::Screen& s, const tk::CanvasImage& item) { return shows(s, item.image()); }
  static Picture shows(screens::Screen& s, const tk::Button& button) { return shows(s, button.cget("-image").str()); }

  // A profile saved as a finished registration would save it.
  void store_profile(const std::string& name, const std::string& password) {
    engine.set_username(name);
    engine.set_password(password);
    ASSERT_TRUE(engine.get_account_eth(kKnownPhrase));
    engine.save_user_data(engine.set_new_user());
    engine.clear_pending_wallet();
  }

  Gui& gui;
  TempDir data;
  ScopedCwd cwd;
  Services services;
  engine::Engine engine;
  app::MainApplication app;
};

}  // namespace corvelle::test
