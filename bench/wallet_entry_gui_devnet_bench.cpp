// What a wallet entry costs the user: from the click on the sign-in screen's button to the dashboard drawn,
// with every stand-in (node proxy, price service, explorer) answering after a fixed latency. The program's
// own screens and engine run in this process on a real X display; only the sign-in form is filled in by code.
//
// Columns: wall time; waves = wall time / latency (the request rounds the click waited for one after another);
// net waves = (wall time - wall time with no latency) / latency, without the fixed local work (artwork, the
// user store read by every engine call); new conns = TCP connections the engine's client opened during the
// click; conns used / requests = what the stand-ins' log saw.
//
// Needs a running devnet (tools/devnet/start build/testenv/devnet) and an X display (DISPLAY; an Xvfb will do).
// Usage: wallet_entry_gui_devnet_bench [latency ms = 50] [entries = 5]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "app/main_application.h"
#include "screens/onboarding/window.h"
#include "screens/registry.h"
#include "support/devnet_client.h"
#include "tk/interp.h"

namespace {

using namespace corvelle;

struct Figures {
  double ms = 0;
  long new_connections = 0;
  std::size_t connections_used = 0, requests = 0;
};

// One wallet entry of a fresh user on a fresh program, the stand-ins answering after `latency_ms`.
Figures wallet_entry(test::Devnet& devnet, int latency_ms) {
  const test::Devnet::Session session = devnet.new_session();
  test::SignedInEngine engine(session.settings, devnet.new_account());
  tk::Interp interp;
  app::MainApplication shell(interp, &*engine, app::Timings{}, screens::program_screens());
  shell.show_window();
  interp.call("update");
  auto& sign_in = dynamic_cast<screens::Window&>(*shell.frame("Window"));
  sign_in.entry_1.set("alice");
  sign_in.entry_2.set("correct horse");

  devnet.set_latency(latency_ms, session.id);
  const std::size_t log_before = devnet.log(session.id).size();
  const long connections_before = engine->http_client().connections_opened();
  const auto start = std::chrono::steady_clock::now();
  sign_in.button_4.invoke();
  interp.call("update", "idletasks");  // the dashboard drawn
  Figures f;
  f.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  f.new_connections = engine->http_client().connections_opened() - connections_before;
  const nlohmann::json log = devnet.log(session.id);
  std::set<std::string> connections;
  for (std::size_t i = log_before; i < log.size(); ++i) {
    connections.insert(log[i]["service"].get<std::string>() + "#" + log[i]["conn"].dump());
  }
  f.connections_used = connections.size();
  f.requests = log.size() - log_before;
  devnet.clear(session.id);
  if (!shell.frame("MainWindow")) {
    std::fprintf(stderr, "the wallet did not open\n");
    std::exit(1);
  }
  return f;
}

Figures median(std::vector<Figures> all) {
  std::sort(all.begin(), all.end(), [](const Figures& a, const Figures& b) { return a.ms < b.ms; });
  return all[all.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int latency_ms = argc > 1 ? std::atoi(argv[1]) : 50;
  const int entries = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  test::Devnet& devnet = test::Devnet::instance();
  std::vector<Figures> base, timed;
  for (int i = 0; i < entries; ++i) {
    base.push_back(wallet_entry(devnet, 0));
    timed.push_back(wallet_entry(devnet, latency_ms));
  }
  const Figures b = median(base), t = median(timed);
  std::printf("sign-in click to dashboard drawn, median of %d wallet entries\n", entries);
  std::printf("%-10s %9s %7s %9s %10s %11s %9s\n", "latency", "time ms", "waves", "net waves", "new conns",
              "conns used", "requests");
  std::printf("%-10s %9.1f %7s %9s %10ld %11zu %9zu\n", "0 ms", b.ms, "-", "-", b.new_connections, b.connections_used,
              b.requests);
  std::printf("%-10s %9.1f %7.2f %9.2f %10ld %11zu %9zu\n", (std::to_string(latency_ms) + " ms").c_str(), t.ms,
              t.ms / latency_ms, (t.ms - b.ms) / latency_ms, t.new_connections, t.connections_used, t.requests);
  return 0;
}
