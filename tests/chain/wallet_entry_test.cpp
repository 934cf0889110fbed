// Wallet entries against the local chain and its stand-ins, in the program's own window on a private display:
// the sign-in form filled in and its button clicked. An entry reads everything in one wave and hands each
// signed-in screen its answers; each screen must show what it shows when it reads its values itself (the
// shell's add_frames without answers), also when the node, the price service or the explorer fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "engine/token_lists.h"
#include "eth/address.h"
#include "gui/harness.h"
#include "screens/account/main_window_h.h"
#include "screens/chrome.h"
#include "screens/onboarding/window.h"
#include "screens/registry.h"
#include "support/devnet_client.h"
#include "support/price_stand_in.h"

namespace corvelle::test {
namespace {

// Every text of a screen's canvas in creation order, the history list's rows included.
std::vector<std::string> texts_of(Gui& gui, const screens::Screen& s) {
  std::vector<std::string> texts;
  auto collect = [&](const tk::Widget& canvas) {
    for (const auto& id : gui.tcl(canvas.path(), "find", "all").to_list()) {
      if (gui.tcl(canvas.path(), "type", id).str() == "text") {
        texts.push_back(gui.tcl(canvas.path(), "itemcget", id, "-text").str());
      }
    }
  };
  collect(s.canvas());
  if (auto* h = dynamic_cast<const screens::MainWindowH*>(&s)) collect(h->inner_canvas);
  return texts;
}

const std::vector<std::string> kReadingScreens = {"MainWindow", "MainWindowH", "MainWindowSend", "MainWindowSend1"};

// A fresh user "alice" on a fresh program whose stand-ins fail as `faults` say from the start.
struct Program {
  Program(Gui& g, const std::vector<nlohmann::json>& faults, bool with_history = false) : gui(g) {
    for (nlohmann::json f : faults) {
      f["session"] = session.id;
      devnet.add_fault(f);
    }
    if (with_history) {
      SignedInEngine other(session.settings, devnet.new_account());
      other->send_eth(account.address, "0.5", other->send_eth_etimated_gas(account.address, "0.5"));
    }
    app.emplace(gui.interp(), &*engine, fast_timings(), screens::program_screens());
    app->show_window();
    gui.drain();  // the start-up price fetch has ended
    gui.settle();
  }
  ~Program() {
    gui.drain();
    gui.run_until([&] { return !app->entry_under_way(); }, 120000);
    devnet.clear(session.id);
  }

  // A click on Sign in with the right name and password; returns once the entry has ended.
  void sign_in() {
    auto& w = dynamic_cast<screens::Window&>(*app->frame("Window"));
    w.entry_1.set("alice");
    w.entry_2.set("correct horse");
    gui.click(w.button_4);
    gui.drain();
    ASSERT_TRUE(gui.run_until([&] { return !app->entry_under_way(); }, 120000));
    gui.settle();
  }
  std::string message() {
    return dynamic_cast<screens::Window&>(*app->frame("Window")).error_text.text();
  }
  std::map<std::string, std::vector<std::string>> shown() {
    std::map<std::string, std::vector<std::string>> all;
    for (const auto& key : kReadingScreens) all[key] = texts_of(gui, *app->frame(key));
    return all;
  }
  // What the screens show when each reads its values itself, for the same user.
  std::map<std::string, std::vector<std::string>> shown_when_built_without_answers() {
    screens::log_out(*app);
    gui.settle();
    engine->set_log_username("alice");
    EXPECT_TRUE(app->add_frames());
    gui.settle();
    return shown();
  }

  Gui& gui;
  Devnet& devnet = Devnet::instance();
  Devnet::Session session = devnet.new_session();
  Devnet::Account account = devnet.new_account();
  SignedInEngine engine{session.settings, account};
  std::optional<app::MainApplication> app;
};

nlohmann::json down(const char* service) { return {{"service", service}, {"status", 503}, {"body", "down"}}; }

TEST(WalletEntry, EachScreenShowsWhatItShowsWhenItReadsItself) {
  struct Case {
    const char* name;
    std::vector<nlohmann::json> faults;
  };
  const Case cases[] = {
      {"every service up", {}},
      {"price service down since start-up", {down("price")}},
      {"explorer down", {down("explorer")}},
      {"one token balance refused",
       {{{"service", "node"}, {"match", eth::to_checksum(std::string_view(engine::link_contract))}, {"status", 503},
         {"body", "down"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Gui gui;
    Program p(gui, c.faults, /*with_history=*/true);
    testing::internal::CaptureStdout();
    p.sign_in();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(visible(gui, *p.app), "MainWindow");
    const auto entered = p.shown();
    testing::internal::CaptureStdout();
    const auto built = p.shown_when_built_without_answers();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(entered, built);

    const auto& history = dynamic_cast<screens::MainWindowH&>(*p.app->frame("MainWindowH"));
    const auto& dashboard = entered.at("MainWindow");
    auto has = [](const std::vector<std::string>& texts, const std::string& t) {
      return std::find(texts.begin(), texts.end(), t) != texts.end();
    };
    if (c.faults.empty()) {
      EXPECT_EQ(history.elements.size(), 5u) << "the one transfer received";
      EXPECT_TRUE(has(entered.at("MainWindowSend"), "100.500000 ETH ~ 347406.39 USD"));
    }
    if (std::string(c.name) == "price service down since start-up") {
      EXPECT_TRUE(has(dashboard, "N/A"));
      EXPECT_TRUE(has(entered.at("MainWindowSend"), "100.500000 ETH ~ N/A USD"));
    }
    if (std::string(c.name) == "explorer down") {
      EXPECT_TRUE(history.elements.empty());
    }
  }
}

TEST(WalletEntry, ANodeThatCannotBeReachedStopsTheEntryWithItsMessage) {
  Gui gui;
  Program p(gui, {down("node")});
  p.sign_in();
  EXPECT_EQ(p.message(), "Check your internet connection!");
  EXPECT_EQ(p.app->frame("MainWindow"), nullptr);
  EXPECT_EQ(visible(gui, *p.app), "Window");
}

TEST(WalletEntry, AnEtherBalanceThatCannotBeReadStopsTheEntry) {
  Gui gui;
  Program p(gui, {{{"service", "node"}, {"match", "eth_getBalance"}, {"status", 503}, {"body", "down"}}});
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  p.sign_in();
  const std::string out = testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("error\n"), std::string::npos) << "the dashboard says why";
  EXPECT_EQ(p.message(), "Could not open the wallet!");
  EXPECT_EQ(p.app->frame("MainWindow"), nullptr);
  EXPECT_EQ(visible(gui, *p.app), "Window");
}

// Balances of another chain are no main-network values: a node that names another chain opens nothing, one
// whose chain id cannot be read counts as one that fails the connectivity test.
TEST(WalletEntry, ANodeOfAnotherChainOpensNothing) {
  const nlohmann::json other_chain = {{"jsonrpc", "2.0"}, {"id", 1}, {"result", "0xaa36a7"}};
  const struct {
    const char* name;
    nlohmann::json fault;
    const char* message;
  } cases[] = {
      {"another chain", {{"json", other_chain}}, "Not an Ethereum mainnet node!"},
      {"chain id refused", {{"status", 503}, {"body", "down"}}, "Check your internet connection!"},
      {"chain id not a number", {{"json", {{"jsonrpc", "2.0"}, {"id", 1}, {"result", "mainnet"}}}},
       "Check your internet connection!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Gui gui;
    nlohmann::json fault = c.fault;
    fault["service"] = "node";
    fault["match"] = "eth_chainId";
    Program p(gui, {fault});
    p.sign_in();
    EXPECT_EQ(p.message(), c.message);
    EXPECT_EQ(p.app->frame("MainWindow"), nullptr);
    EXPECT_EQ(visible(gui, *p.app), "Window");

    // The chain id came in the wave, beside the balances and the connectivity test.
    const engine::WalletEntryReads reads = p.engine->read_wallet_entry("alice", true);
    EXPECT_FALSE(reads.on_mainnet());
    EXPECT_EQ(reads.connected, true);
    EXPECT_TRUE(reads.balances().ok());
  }
}

// The entry asks everything at once: the connectivity test and the balances of the node, the three history
// requests of the explorer, nothing of the price service; one connection per request of the wave.
TEST(WalletEntry, OneWaveOfRequests) {
  Gui gui;
  Program p(gui, {});
  const std::size_t before = p.devnet.log(p.session.id).size();
  p.sign_in();
  const nlohmann::json log = p.devnet.log(p.session.id);
  std::map<std::string, int> requests;
  std::map<std::string, std::set<std::string>> connections;
  for (std::size_t i = before; i < log.size(); ++i) {
    const std::string service = log[i]["service"].get<std::string>();
    ++requests[service];
    connections[service].insert(log[i]["conn"].dump());
  }
  EXPECT_EQ(requests["node"], 11) << "connectivity, chain id, Ether balance, eight token balances";
  EXPECT_EQ(requests["explorer"], 3);
  EXPECT_EQ(requests["price"], 0);
  EXPECT_LE(connections["node"].size(), 11u);
  EXPECT_LE(connections["explorer"].size(), 3u);
}

// A price service slower than the user: the wallet entry started while the start-up price fetch waits for its
// answers reads everything in its wave, waits on for the prices, and then its screens show the prices fetched.
TEST(WalletEntry, AnEntryDuringTheStartUpPriceFetchShowsTheFetchedPrices) {
  Gui gui;
  Devnet& devnet = Devnet::instance();
  const Devnet::Session session = devnet.new_session();
  PriceStandIn prices(2.5, 1000, PriceStandIn::Replies::held);
  engine::Settings settings = session.settings;
  settings.price_api_url = prices.url();
  SignedInEngine engine(settings, devnet.new_account());
  app::MainApplication app(gui.interp(), &*engine, fast_timings(), screens::program_screens());
  // A test that stops early answers the held requests before the engine waits for its fetch.
  struct ReleaseAtEnd {
    PriceStandIn& prices;
    ~ReleaseAtEnd() { prices.release(); }
  } release_at_end{prices};
  app.show_window();
  gui.settle();
  ASSERT_FALSE(prices.requests().empty()) << "the start-up fetch is out";

  auto& sign_in = dynamic_cast<screens::Window&>(*app.frame("Window"));
  sign_in.entry_1.set("alice");
  sign_in.entry_2.set("correct horse");
  gui.click(sign_in.button_4);
  // Every request of the wave answered: the connectivity test, the chain id and nine balances, three history
  // requests.
  auto wave_answered = [&] {
    int answered = 0;
    for (const auto& r : devnet.log(session.id)) answered += r["status"].is_null() ? 0 : 1;
    return answered >= 14;
  };
  for (int i = 0; i < 3000 && !wave_answered(); ++i) gui.run_for(20);  // replies are no events of the loop
  ASSERT_TRUE(wave_answered());
  gui.run_for(100);
  EXPECT_TRUE(app.entry_under_way()) << "the entry waits for the prices";
  EXPECT_EQ(app.frame("MainWindow"), nullptr);

  testing::internal::CaptureStdout();
  prices.release();
  gui.drain();
  ASSERT_TRUE(gui.run_until([&] { return !app.entry_under_way(); }, 120000));
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(visible(gui, app), "MainWindow");
  auto has = [&](const char* key, const std::string& text) {
    const auto texts = texts_of(gui, *app.frame(key));
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  };
  EXPECT_TRUE(has("MainWindow", "1000.00 USD")) << "the Ether row's price";
  EXPECT_TRUE(has("MainWindow", "2.5 USD")) << "a token row's price";
  EXPECT_TRUE(has("MainWindowSend", "100.000000 ETH ~ 100000.00 USD"));
}

}  // namespace
}  // namespace corvelle::test
