#pragma once
// A price service on loopback for tests, on a server of its own: every token's price is `token_price`, Ether's
// `ether_price`, and each request is noted ("ether" or the contract asked). Made held, it takes requests but
// answers none until release(): a price service as slow as a test needs, ended by the test itself.
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "support/loopback_server.h"

namespace corvelle::test {

class PriceStandIn {
 public:
  enum class Replies { answered, held };

  PriceStandIn(double token_price, double ether_price, Replies replies = Replies::answered);
  // Held requests are answered before the server goes.
  ~PriceStandIn();
  PriceStandIn(const PriceStandIn&) = delete;
  PriceStandIn& operator=(const PriceStandIn&) = delete;

  // The base address the wallet's price_api_url setting takes.
  std::string url() const { return server_.url(); }
  // The requests so far, oldest first, held ones included.
  std::vector<std::string> requests();
  // Answers the requests held so far and every later one at once.
  void release();

 private:
  LoopbackReply reply(const LoopbackRequest& r);

  const double token_price_;
  const double ether_price_;
  std::mutex lock_;
  std::condition_variable released_;
  bool held_;
  std::vector<std::string> requests_;
  LoopbackServer server_;  // last: it goes first, while the rest is whole
};

}  // namespace corvelle::test
