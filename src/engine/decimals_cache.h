#pragma once
// The decimals of token contracts, learnt once per engine: a contract's decimals never change, so
// asking again would only add a round trip to every balance list. Safe to use from many threads.
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace corvelle::engine {

class DecimalsCache {
 public:
  // `contract` in any case.
  std::optional<unsigned> find(const std::string& contract) const;
  // Reads the node's answer to decimals() (one ABI word, at most 255) and keeps it. Throws
  // std::invalid_argument for any other answer, and for decimals that differ from the token table's (a node
  // that lies about them), keeping nothing.
  unsigned learn(const std::string& contract, const nlohmann::json& reply);

 private:
  static std::string key(const std::string& contract);

  mutable std::mutex mutex_;
  std::map<std::string, unsigned> known_;
};

}  // namespace corvelle::engine
