// Does the window freeze on the network? The longest event-loop stall (the longest time the loop went without
// running a timer that was due, probed every millisecond) during a wallet entry and during each refresh of the
// signed-in screens, with every stand-in answering after a fixed latency. Each action starts from the event
// loop, as a click's handler does, and is measured until its work, background jobs included, has ended.
//
// Rows: start-up (from the window shown until the other onboarding screens are built and in the grid; no
// network), entry (sign-in click to dashboard), the refresh of the dashboard, of the Ether and the token
// transfer forms and of the history (the dashboard raised throughout), and, for comparison, the dashboard's
// texts drawn again with no network at all. Each action is measured until its work has ended and Tk has drawn
// what it changed. Columns: the longest stall and the action's wall time, medians of the runs, and the worst
// stall of any run.
//
// Needs a running devnet (tools/devnet/start build/testenv/devnet); starts its own Xvfb when DISPLAY is unset.
// Usage: entry_stall_gui_devnet_bench [latency ms = 200] [runs = 3]
//        entry_stall_gui_devnet_bench --check    (one run with no latency; exit status 1 when an action fails)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "screens/account/main_window_h.h"
#include "screens/wallet/main_window.h"
#include "screens/wallet/main_window_send.h"
#include "screens/wallet/main_window_send1.h"
#include "wallet_entry_program.h"

namespace {

using namespace corvelle;

struct Sample {
  double stall_ms = 0, wall_ms = 0;
};

const char* const kActions[] = {"start-up",           "entry",           "dashboard refresh",
                                "Ether form refresh", "token form refresh", "history refresh",
                                "dashboard texts drawn again"};

template <class S>
S& screen(bench::EntryProgram& p, const char* key) {
  auto* s = dynamic_cast<S*>(p.shell.frame(key));
  if (!s) throw std::runtime_error(std::string("no screen ") + key);
  return *s;
}

// One program: a wallet entry, then one refresh of each signed-in screen that has one. False when one failed.
bool run_once(test::Devnet& devnet, int latency_ms, std::map<std::string, std::vector<Sample>>& samples) {
  bench::EntryProgram p(devnet, true);
  samples["start-up"].push_back({p.startup_stall_ms, p.startup_wall_ms});
  bench::StallProbe& probe = *p.probe;
  devnet.set_latency(latency_ms, p.session.id);
  auto measure = [&](const char* action, const std::function<void()>& click) {
    probe.start();
    const auto start = bench::Clock::now();
    const bool ended = p.run_from_loop(click);
    samples[action].push_back({probe.stop(), bench::ms_since(start)});
    return ended;
  };
  if (!measure("entry", [&] { p.sign_in.button_4.invoke(); }) || !p.wallet_open()) {
    std::fprintf(stderr, "the wallet did not open\n");
    return false;
  }
  bool ok = true;
  ok &= measure("dashboard refresh", [&] { screen<screens::MainWindow>(p, "MainWindow").button_7.invoke(); });
  ok &= measure("Ether form refresh", [&] { screen<screens::MainWindowSend>(p, "MainWindowSend").button_11.invoke(); });
  ok &= measure("token form refresh",
                [&] { screen<screens::MainWindowSend1>(p, "MainWindowSend1").button_11.invoke(); });
  ok &= measure("history refresh", [&] { screen<screens::MainWindowH>(p, "MainWindowH").button_6.invoke(); });
  // No network at all: every text of the dashboard written again as it is, which makes Tk draw those texts and
  // the artwork under them again, as the dashboard's refresh does.
  ok &= measure("dashboard texts drawn again", [&] {
    const std::string canvas = screen<screens::MainWindow>(p, "MainWindow").canvas().path();
    for (const auto& id : p.interp.call(canvas, "find", "all").to_list()) {
      if (p.interp.call(canvas, "type", id).str() != "text") continue;
      p.interp.call(canvas, "itemconfigure", id, "-text", p.interp.call(canvas, "itemcget", id, "-text"));
    }
  });
  devnet.clear(p.session.id);
  if (!ok) std::fprintf(stderr, "a refresh did not end\n");
  return ok;
}

double median_of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc > 1 && std::strcmp(argv[1], "--check") == 0;
  const int latency_ms = check ? 0 : argc > 1 ? std::max(0, std::atoi(argv[1])) : 200;
  const int runs = check ? 1 : argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  bench::ensure_display();
  test::Devnet& devnet = test::Devnet::instance();
  std::map<std::string, std::vector<Sample>> samples;
  for (int i = 0; i < runs; ++i) {
    if (!run_once(devnet, latency_ms, samples)) return 1;
  }
  std::printf("longest event-loop stall, latency %d ms, %d runs\n", latency_ms, runs);
  std::printf("%-20s %16s %14s %16s\n", "action", "stall ms median", "stall ms max", "wall ms median");
  for (const char* action : kActions) {
    std::vector<double> stalls, walls;
    for (const Sample& s : samples[action]) {
      stalls.push_back(s.stall_ms);
      walls.push_back(s.wall_ms);
    }
    std::printf("%-20s %16.1f %14.1f %16.1f\n", action, median_of(stalls),
                *std::max_element(stalls.begin(), stalls.end()), median_of(walls));
  }
  return 0;
}
