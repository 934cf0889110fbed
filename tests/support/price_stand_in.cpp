/*
 * Answers price requests with fixed prices, as a token's or as Ether's depending on whether the
 * query names a contract. Each connection thread notes its request before it waits for held_ to
 * clear, so a test can see a request whose reply is still held.
 */
#include "support/price_stand_in.h"

namespace corvelle::test {

PriceStandIn::PriceStandIn(double token_price, double ether_price, Replies replies)
    : token_price_(token_price),
      ether_price_(ether_price),
      held_(replies == Replies::held),
      server_([this](const LoopbackRequest& r) { return reply(r); }) {}

// The server's destructor joins its connection threads, and a thread still held would never end.
PriceStandIn::~PriceStandIn() { release(); }

std::vector<std::string> PriceStandIn::requests() {
  std::lock_guard guard(lock_);
  return requests_;
}

void PriceStandIn::release() {
  std::lock_guard guard(lock_);
  held_ = false;
  released_.notify_all();
}

LoopbackReply PriceStandIn::reply(const LoopbackRequest& r) {
  LoopbackReply reply;
  // Other paths get their 404 at once, neither noted nor held.
  if (r.target.find("/simple/") == std::string::npos) {
    reply.status = 404;
    reply.body = "{}";
    return reply;
  }
  const std::string key = "contract_addresses=";
  const auto at = r.target.find(key);
  std::string asked = "ether";
  if (at != std::string::npos) {
    asked = r.target.substr(at + key.size(), r.target.find('&', at) - at - key.size());
    reply.body = "{\"" + asked + "\": {\"usd\": " + std::to_string(token_price_) + "}}";
  } else {
    reply.body = "{\"ethereum\": {\"usd\": " + std::to_string(ether_price_) + "}}";
  }
  std::unique_lock guard(lock_);
  requests_.push_back(asked);
  // Waiting gives up lock_, so requests() and release() can still get in.
  released_.wait(guard, [this] { return !held_; });
  return reply;
}

}  // namespace corvelle::test
