/*
 * Passes token and ether price queries on to the price service and returns its answer.
 */
#include "engine/engine.h"

namespace corvelle::engine {

Price Engine::get_token_price(const std::string& contract_address) const {
  return price_service_.token_price(contract_address);
}

Price Engine::get_current_ether_price() const { return price_service_.ether_price(); }

}  // namespace corvelle::engine
