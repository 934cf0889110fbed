#include "engine/price_service.h"

#include <nlohmann/json.hpp>

namespace corvelle::engine {
namespace {

using nlohmann::json;

// A number (integer or fractional alike), no price (null), or not available.
Price price_of(const json& usd) {
  if (usd.is_null()) return Price::none();
  if (usd.is_number()) return Price::number(usd.get<double>());
  return Price::not_available();
}

// A discarded value when the request failed or the body is not JSON.
json fetch_json(const net::HttpClient& http, const std::string& url, long* status) {
  try {
    net::HttpResponse r = http.get(url);
    *status = r.status;
    return json::parse(r.body, nullptr, /*allow_exceptions=*/false);
  } catch (const std::exception&) {
    return json(json::value_t::discarded);
  }
}

}  // namespace

PriceService::PriceService(const net::HttpClient& http, std::string base_url, std::string api_key)
    : http_(http), base_url_(std::move(base_url)), api_key_(std::move(api_key)) {}

Price PriceService::token_price(const std::string& contract) const {
  const std::string url = base_url_ + "/api/v3/simple/token_price/ethereum?contract_addresses=" + contract +
                          "&vs_currencies=usd&x_cg_pro_api_key=" + api_key_;
  long status = 0;
  const json reply = fetch_json(http_, url, &status);
  if (status != 200 || !reply.is_object()) return Price::not_available();
  auto entry = reply.find(contract);
  if (entry == reply.end() || !entry->is_object()) return Price::not_available();
  auto usd = entry->find("usd");
  if (usd == entry->end()) return Price::not_available();
  return price_of(*usd);
}

Price PriceService::ether_price() const {
  const std::string url =
      base_url_ + "/api/v3/simple/price?ids=ethereum&vs_currencies=usd&x_cg_pro_api_key=" + api_key_;
  long status = 0;
  const json reply = fetch_json(http_, url, &status);
  if (!reply.is_object()) return Price::not_available();
  auto entry = reply.find("ethereum");
  if (entry == reply.end()) return Price::none();
  if (!entry->is_object()) return Price::not_available();
  auto usd = entry->find("usd");
  if (usd == entry->end()) return Price::none();
  return price_of(*usd);
}

}  // namespace corvelle::engine
