/*
 * Keeps one number per contract in a map that a mutex guards, under the lower-cased address. A
 * lookup finds nothing until a node's reply for that contract has passed every check in learn.
 */
#include "engine/decimals_cache.h"

#include <stdexcept>

#include "engine/ascii_lower.h"
#include "engine/token_lists.h"
#include "eth/abi.h"

namespace corvelle::engine {

std::string DecimalsCache::key(const std::string& contract) {
  // "0xAB" and "0xab" must share one entry, so both lookup and insertion go through here.
  return ascii_lower(contract);
}

std::optional<unsigned> DecimalsCache::find(const std::string& contract) const {
  std::lock_guard guard(mutex_);
  auto it = known_.find(key(contract));
  if (it == known_.end()) return std::nullopt;
  return it->second;
}

unsigned DecimalsCache::learn(const std::string& contract, const nlohmann::json& reply) {
  if (!reply.is_string()) throw std::invalid_argument("token decimals reply is not a text");
  const eth::uint256 decimals = eth::decode_uint_word(reply.get<std::string>());
  // Checked at full width, before the narrowing cast: 255 passes, 256 throws.
  if (decimals > 255) throw std::invalid_argument("token decimals out of range");
  const unsigned value = static_cast<unsigned>(decimals);
  // The table's tokens have known decimals: a node answering others would scale every amount wrongly.
  if (const KnownToken* known = known_token(contract); known && known->decimals != value) {
    throw std::invalid_argument("the node answered " + std::to_string(value) + " decimals for " + known->symbol +
                                ", which has " + std::to_string(known->decimals));
  }
  // Locked only for the insertion; if two threads learn the same contract, the later write
  // replaces the earlier.
  std::lock_guard guard(mutex_);
  known_[key(contract)] = value;
  return value;
}

}  // namespace corvelle::engine
