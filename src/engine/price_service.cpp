/*
 * Turns the price service's replies into a Price. Both request methods build a URL, with the
 * values that vary passed through net::query_value, send it through the HTTP client and hand the
 * body to a free reader. The readers walk from the reply to the entry to its "usd" member and end
 * in price_of, which tells a null from an unusable value. A std::exception thrown while sending or
 * reading becomes not_available.
 */
#include "engine/price_service.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "net/reply_json.h"
#include "net/url.h"

namespace corvelle::engine {
namespace {

using nlohmann::json;

// A number (integer or fractional alike), no price (null), or not available. A number too large for a
// double (1e999) is no price to show.
Price price_of(const json& usd) {
  // Null is tested first: is_number is false for it too, so it would otherwise end as
  // not_available.
  if (usd.is_null()) return Price::none();
  if (!usd.is_number()) return Price::not_available();
  const double value = usd.get<double>();
  if (!std::isfinite(value)) return Price::not_available();
  return Price::number(value);
}

}  // namespace

Price read_token_price(long status, std::string_view body, const std::string& contract) {
  if (status != 200) return Price::not_available();
  const json reply = net::parse_reply(body);
  if (!reply.is_object()) return Price::not_available();
  auto entry = reply.find(contract);
  if (entry == reply.end() || !entry->is_object()) return Price::not_available();
  auto usd = entry->find("usd");
  if (usd == entry->end()) return Price::not_available();
  return price_of(*usd);
}

// Unlike in read_token_price, an object without the entry or its "usd" gives none here; a wrong
// type on the way still gives not_available.
Price read_ether_price(std::string_view body) {
  const json reply = net::parse_reply(body);
  if (!reply.is_object()) return Price::not_available();
  auto entry = reply.find("ethereum");
  if (entry == reply.end()) return Price::none();
  if (!entry->is_object()) return Price::not_available();
  auto usd = entry->find("usd");
  if (usd == entry->end()) return Price::none();
  return price_of(*usd);
}

// The client is kept by reference and must outlive this service.
PriceService::PriceService(const net::HttpClient& http, std::string base_url, std::string api_key)
    : http_(http), base_url_(std::move(base_url)), api_key_(std::move(api_key)) {}

Price PriceService::token_price(const std::string& contract) const {
  const std::string url = base_url_ + "/api/v3/simple/token_price/ethereum?contract_addresses=" +
                          net::query_value(contract) + "&vs_currencies=usd&x_cg_pro_api_key=" +
                          net::query_value(api_key_);
  try {
    const net::HttpResponse r = http_.get(url);
    return read_token_price(r.status, r.body, contract);
  } catch (const std::exception&) {
    return Price::not_available();
  }
}

Price PriceService::ether_price() const {
  const std::string url = base_url_ + "/api/v3/simple/price?ids=ethereum&vs_currencies=usd&x_cg_pro_api_key=" +
                          net::query_value(api_key_);
  try {
    return read_ether_price(http_.get(url).body);
  } catch (const std::exception&) {
    return Price::not_available();
  }
}

}  // namespace corvelle::engine
