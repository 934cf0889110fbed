#pragma once
// US dollar prices of the tokens (by contract) and of Ether from the price service.
//
// Neither request fails: an unreachable service, a slow one (the client's time-out) and every
// kind of unreadable reply give "N/A", so the wallet opens and shows what it has.
#include <string>
#include <string_view>

#include "engine/price.h"
#include "net/http_client.h"

namespace corvelle::engine {

class PriceService {
 public:
  // `base_url`: scheme and host without a closing "/"; `api_key` travels as a query value.
  PriceService(const net::HttpClient& http, std::string base_url, std::string api_key);

  // The "usd" member of the entry named exactly `contract` (the text sent) in a status-200 reply.
  // A missing entry or "usd", a status other than 200, a body that is not JSON, a price that is
  // not a number: "N/A". A null price: no price.
  Price token_price(const std::string& contract) const;

  // The "ethereum" entry's "usd" member, whatever the status. No such member (or null): no price.
  // A failed request, a body that is not a JSON object, a price that is not a number: "N/A".
  Price ether_price() const;

 private:
  const net::HttpClient& http_;
  std::string base_url_;
  std::string api_key_;
};

// The readers of price replies, apart from the transport so that they can be tested and fuzzed on
// their own; they never fail. `status` is the reply's HTTP status.
Price read_token_price(long status, std::string_view body, const std::string& contract);
Price read_ether_price(std::string_view body);

}  // namespace corvelle::engine
