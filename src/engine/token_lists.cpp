#include "engine/token_lists.h"

#include "engine/ascii_lower.h"

namespace corvelle::engine {

const std::vector<KnownToken>& known_tokens() {
  static const std::vector<KnownToken> table = {
      {"Chainlink Token (LINK)", "LINK", link_contract, 18}, {"True USD (TUSD)", "TUSD", tusd_contract, 18},
      {"Uniswap (UNI)", "UNI", uni_contract, 18},           {"USDC (USDC)", "USDC", usdc_contract, 6},
      {"SHIBA INU (SHIB)", "SHIB", shib_contract, 18},      {"Wrapped BTC (WBTC)", "WBTC", wbtc_contract, 8},
      {"Tether (USDT)", "USDT", usdt_contract, 6},
  };
  return table;
}

namespace {

// Lower case, "0x" added where it was left out.
std::string address_key(std::string_view text) {
  std::string key = ascii_lower(text);
  if (key.rfind("0x", 0) != 0) key.insert(0, "0x");
  return key;
}

}  // namespace

bool is_burn_recipient(std::string_view to, std::string_view contract) {
  const std::string key = address_key(to);
  if (key == "0x" + std::string(40, '0')) return true;
  return !contract.empty() && key == address_key(contract);
}

const KnownToken* known_token(std::string_view contract) {
  const std::string key = address_key(contract);
  for (const KnownToken& t : known_tokens()) {
    if (t.contract == key) return &t;
  }
  return nullptr;
}

std::string asset_symbol(std::string_view contract) {
  if (contract.empty()) return "ETH";
  if (const KnownToken* t = known_token(contract)) return t->symbol;
  return std::string(contract);
}

}  // namespace corvelle::engine
