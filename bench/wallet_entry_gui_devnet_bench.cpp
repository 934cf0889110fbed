// What a wallet entry costs the user: from the click on the sign-in screen's button to the dashboard drawn,
// with every stand-in (node proxy, price service, explorer) answering after a fixed latency. The program's
// own screens and engine run in this process on a real X display; only the sign-in form is filled in by code.
//
// Columns: wall time; waves = wall time / latency (the request rounds the click waited for one after another);
// net waves = (wall time - wall time with no latency) / latency, without the fixed local work (artwork, the
// user store reads); new conns = TCP connections the engine's client opened during the click; conns used /
// requests = what the stand-ins' log saw.
//
// Needs a running devnet (tools/devnet/start build/testenv/devnet); starts its own Xvfb when DISPLAY is unset.
// Usage: wallet_entry_gui_devnet_bench [latency ms = 50] [entries = 5]
//        wallet_entry_gui_devnet_bench --check    (one entry with no latency; exit status 1 when it fails)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "wallet_entry_program.h"

namespace {

using namespace corvelle;

struct Figures {
  double ms = 0;
  long new_connections = 0;
  std::size_t connections_used = 0, requests = 0;
  bool opened = false;
};

// One wallet entry of a fresh user on a fresh program, the stand-ins answering after `latency_ms`.
Figures wallet_entry(test::Devnet& devnet, int latency_ms) {
  bench::EntryProgram p(devnet);
  devnet.set_latency(latency_ms, p.session.id);
  const std::size_t log_before = devnet.log(p.session.id).size();
  const long connections_before = p.engine->http_client().connections_opened();
  const auto start = bench::Clock::now();
  p.sign_in.button_4.invoke();
  Figures f;
  f.opened = p.run_until([&] { return p.wallet_open() && p.quiet(); });
  p.interp.call("update", "idletasks");  // the dashboard drawn
  f.ms = bench::ms_since(start);
  f.new_connections = p.engine->http_client().connections_opened() - connections_before;
  const nlohmann::json log = devnet.log(p.session.id);
  std::set<std::string> connections;
  for (std::size_t i = log_before; i < log.size(); ++i) {
    connections.insert(log[i]["service"].get<std::string>() + "#" + log[i]["conn"].dump());
  }
  f.connections_used = connections.size();
  f.requests = log.size() - log_before;
  devnet.clear(p.session.id);
  return f;
}

Figures median(std::vector<Figures> all) {
  std::sort(all.begin(), all.end(), [](const Figures& a, const Figures& b) { return a.ms < b.ms; });
  return all[all.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc > 1 && std::strcmp(argv[1], "--check") == 0;
  const int latency_ms = check ? 0 : argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  const int entries = check ? 1 : argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  bench::ensure_display();
  test::Devnet& devnet = test::Devnet::instance();
  std::vector<Figures> base, timed;
  for (int i = 0; i < entries; ++i) {
    base.push_back(wallet_entry(devnet, 0));
    if (!check) timed.push_back(wallet_entry(devnet, latency_ms));
  }
  for (const auto* list : {&base, &timed}) {
    for (const Figures& f : *list) {
      if (!f.opened) {
        std::fprintf(stderr, "the wallet did not open\n");
        return 1;
      }
    }
  }
  const Figures b = median(base);
  std::printf("sign-in click to dashboard drawn, median of %d wallet entries\n", entries);
  std::printf("%-10s %9s %7s %9s %10s %11s %9s\n", "latency", "time ms", "waves", "net waves", "new conns",
              "conns used", "requests");
  std::printf("%-10s %9.1f %7s %9s %10ld %11zu %9zu\n", "0 ms", b.ms, "-", "-", b.new_connections, b.connections_used,
              b.requests);
  if (check) return 0;
  const Figures t = median(timed);
  std::printf("%-10s %9.1f %7.2f %9.2f %10ld %11zu %9zu\n", (std::to_string(latency_ms) + " ms").c_str(), t.ms,
              t.ms / latency_ms, (t.ms - b.ms) / latency_ms, t.new_connections, t.connections_used, t.requests);
  return 0;
}
