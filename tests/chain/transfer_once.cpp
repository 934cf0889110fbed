// One press of Send in a program of its own, for the chain test that kills a program between the send and its
// answer: signs in as "alice" on a wallet folder, estimates and presses once, prints what became of it.
// Usage: transfer_once <settings file> <wallet folder> <recipient> <amount in ether>
#include <chrono>
#include <cstdio>
#include <exception>

#include "engine/engine.h"
#include "engine/settings.h"

int main(int argc, char** argv) {
  using namespace corvelle::engine;
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <settings file> <wallet folder> <recipient> <amount>\n", argv[0]);
    return 2;
  }
  try {
    Engine engine(load_settings(argv[1]), argv[2]);
    // The test kills this program while it waits for the node: it must not give up first.
    engine.http_client().set_timeout(std::chrono::hours(1));
    engine.set_log_username("alice");
    TransferIntent intent{argv[3], argv[4], "", engine.current_entry(), ""};
    const TransferResult r = engine.transfer(intent, engine.estimate_transfer(intent));
    std::printf("status %d\n", static_cast<int>(r.status));
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "transfer_once: %s\n", e.what());
    return 1;
  }
}
