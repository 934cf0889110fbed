// How many sequential request waves and TCP connections the wallet's parallel fetches cost.
//
// Every stand-in (node proxy, price service, explorer) answers after a fixed latency, so a call's
// wall time divided by that latency counts the request waves it waited for one after another.
// The stand-ins' own work (the node runs calls one at a time) and the engine's (each task reads
// and decrypts the user store) add a fixed part, measured with no latency and shown as well:
// "net waves" = (time with latency - time without) / latency. Later calls: medians, since other
// work on the machine stretches single calls.
//
// Connections are counted twice: by the client (libcurl's new connections) and by the stand-ins
// (distinct connection numbers in their request log).
//
// Needs a running devnet: tools/devnet/start build/testenv/devnet (see bench/README.md).
// Usage: fetch_waves_devnet_bench [latency ms = 50] [later calls = 9]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "net/fetch_pool.h"
#include "support/devnet_client.h"

namespace {

using namespace corvelle;
using test::Devnet;

struct Figures {
  double ms = 0;
  long client_connections = 0;
  std::size_t server_connections = 0;
  std::size_t requests = 0;
};

Figures measure(Devnet& devnet, const std::string& session, engine::Engine& engine, const std::function<void()>& call) {
  const std::size_t before = devnet.log(session).size();
  const long connections_before = engine.http_client().connections_opened();
  const auto start = std::chrono::steady_clock::now();
  call();
  Figures f;
  f.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const nlohmann::json log = devnet.log(session);
  std::set<std::string> connections;
  for (std::size_t i = before; i < log.size(); ++i) {
    connections.insert(log[i]["service"].get<std::string>() + "#" + log[i]["conn"].dump());
  }
  f.client_connections = engine.http_client().connections_opened() - connections_before;
  f.server_connections = connections.size();
  f.requests = log.size() - before;
  return f;
}

// The median call of `repeats`, with the new connections of all of them together.
Figures median_of(int repeats, const std::function<Figures()>& one) {
  std::vector<Figures> all;
  long connections = 0;
  for (int i = 0; i < repeats; ++i) {
    all.push_back(one());
    connections += all.back().client_connections;
  }
  std::sort(all.begin(), all.end(), [](const Figures& a, const Figures& b) { return a.ms < b.ms; });
  Figures m = all[all.size() / 2];
  m.client_connections = connections;
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  const int latency_ms = argc > 1 ? std::atoi(argv[1]) : 50;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 9;
  Devnet& devnet = Devnet::instance();
  std::printf("latency %d ms per request; fetch pool of %zu workers (%u processors)\n", latency_ms,
              net::FetchPool::default_size(), std::thread::hardware_concurrency());
  std::printf("%-12s %-16s %9s %7s %9s %12s %12s %9s\n", "call", "when", "time ms", "waves", "net waves",
              "new conns", "conns used", "requests");

  for (const std::string name : {"get_all", "get_prices1"}) {
    // A fresh engine per function: its first call is cold (no connections, no decimals known).
    const Devnet::Session session = devnet.new_session();
    test::SignedInEngine engine(session.settings, devnet.new_account());
    auto call = [&] {
      if (name == "get_all") engine->get_all();
      else engine->get_prices1();
    };
    auto one = [&] { return measure(devnet, session.id, *engine, call); };

    devnet.set_latency(latency_ms, session.id);
    const Figures cold = one();
    devnet.set_latency(0, session.id);
    const Figures base = median_of(repeats, one);
    devnet.set_latency(latency_ms, session.id);
    const Figures later = median_of(repeats, one);
    devnet.clear(session.id);

    auto row = [&](const char* when, const Figures& f) {
      std::printf("%-12s %-16s %9.1f %7.2f %9.2f %12ld %12zu %9zu\n", name.c_str(), when, f.ms, f.ms / latency_ms,
                  (f.ms - base.ms) / latency_ms, f.client_connections, f.server_connections, f.requests);
    };
    row("first (cold)", cold);
    row("later (median)", later);
    std::printf("%-12s %-16s %9.1f\n", name.c_str(), "no latency", base.ms);
  }
  return 0;
}
