// How many sequential request waves and TCP connections the wallet's parallel fetches cost.
//
// Every stand-in (node proxy, price service, explorer) answers after a fixed latency, so a call's
// wall time divided by that latency is the number of request waves it waited for one after
// another. Connections are counted twice: by the client (libcurl's new connections) and by the
// stand-ins (distinct connection numbers in their request log).
//
// Needs a running devnet: tools/devnet/start build/testenv/devnet (see bench/README.md).
#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <thread>

#include "engine/engine.h"
#include "net/fetch_pool.h"
#include "support/devnet_client.h"

namespace {

using namespace corvelle;
using test::Devnet;

struct Figures {
  double waves;
  long client_connections;
  std::size_t server_connections;
  std::size_t requests;
};

Figures measure(Devnet& devnet, const std::string& session, engine::Engine& engine, int latency_ms,
                const std::function<void()>& call) {
  const std::size_t before = devnet.log(session).size();
  const long connections_before = engine.http_client().connections_opened();
  const auto start = std::chrono::steady_clock::now();
  call();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const nlohmann::json log = devnet.log(session);
  std::set<std::string> connections;
  for (std::size_t i = before; i < log.size(); ++i) {
    connections.insert(log[i]["service"].get<std::string>() + "#" + log[i]["conn"].dump());
  }
  return Figures{ms / latency_ms, engine.http_client().connections_opened() - connections_before,
                 connections.size(), log.size() - before};
}

void report(const char* name, const char* when, const Figures& f) {
  std::printf("%-12s %-18s %5.2f waves (mean)  %3ld new connections (client)  %3zu connections used (stand-ins)  %3zu requests\n",
              name, when, f.waves, f.client_connections, f.server_connections, f.requests);
}

}  // namespace

int main(int argc, char** argv) {
  const int latency_ms = argc > 1 ? std::atoi(argv[1]) : 50;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
  Devnet& devnet = Devnet::instance();
  std::printf("latency %d ms per request, fetch pool of %zu workers (%u processors)\n", latency_ms,
              corvelle::net::FetchPool::default_size(), std::thread::hardware_concurrency());

  for (const char* name : {"get_all", "get_prices1"}) {
    // A fresh engine per function: its first call is cold (no connections, no decimals known).
    const Devnet::Session session = devnet.new_session();
    test::SignedInEngine engine(session.settings, devnet.new_account());
    devnet.set_latency(latency_ms, session.id);
    auto call = [&] {
      if (std::string(name) == "get_all") {
        engine->get_all();
      } else {
        engine->get_prices1();
      }
    };
    report(name, "first call (cold)", measure(devnet, session.id, *engine, latency_ms, call));
    Figures sum{0, 0, 0, 0};
    for (int i = 0; i < repeats; ++i) {
      const Figures f = measure(devnet, session.id, *engine, latency_ms, call);
      sum.waves += f.waves;
      sum.client_connections += f.client_connections;  // over all the later calls together
      sum.server_connections = std::max(sum.server_connections, f.server_connections);
      sum.requests = f.requests;
    }
    sum.waves /= repeats;
    char when[64];
    std::snprintf(when, sizeof when, "%d later calls", repeats);
    report(name, when, sum);
    devnet.clear(session.id);
  }
  return 0;
}
