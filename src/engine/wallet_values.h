#pragma once
// The values the engine's online operations hand to the screens: balances, fee estimates and the
// results of the parallel fetches. Amounts stay exact integers of base units; the doubles and
// texts the screens show are derived from them.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/price.h"
#include "eth/uint256.h"

namespace corvelle::engine {

// `units` / 10^decimals rounded to `places` digits after the point (an exact half goes to the even
// digit), written with exactly that many digits: (1500000, 6, 4) gives "1.5000".
std::string format_fixed(const eth::uint256& units, unsigned decimals, unsigned places);

struct EtherBalance {
  eth::uint256 wei = 0;

  // Exact ether: "1.5", "0.000000000000000001", "0" for nothing.
  std::string text() const;
  // Rounded to `places` digits from the exact value: 0.0000015 ether at 6 places is "0.000002".
  std::string fixed(unsigned places) const;
  // The double nearest to the exact value.
  double to_double() const;

  friend bool operator==(const EtherBalance&, const EtherBalance&) = default;
};

struct TokenBalance {
  bool read = false;  // false: the node could not tell; shown as 0
  eth::uint256 units = 0;
  unsigned decimals = 0;

  // Whole tokens, the double nearest to the exact value; 0 after a failed read.
  double whole() const;

  friend bool operator==(const TokenBalance&, const TokenBalance&) = default;
};

// The pair (fee, gas units) of an estimate, with the gas price it was made at. A transfer made with it signs
// exactly this gas limit and gas price, so that it never costs more than `fee_wei`.
struct FeeEstimate {
  // False only for a token estimate that failed (the pair (0, 0)): such an estimate is no fee.
  bool ok = false;
  eth::uint256 fee_wei = 0;    // gas units times the gas price, exact
  std::uint64_t gas = 0;       // handed back unchanged as the transfer's gas limit
  eth::uint256 gas_price = 0;  // wei per gas unit, the most the transfer may pay

  // The double nearest to the exact fee in ether (52000 gas at 30 gwei: the double nearest 0.00156).
  double fee_ether() const;
  // The exact fee in ether: "0.00156"; "0" for a zero fee.
  std::string fee_text() const;

  friend bool operator==(const FeeEstimate&, const FeeEstimate&) = default;
};

using PriceList = std::vector<Price>;          // priced_tokens order
using BalanceList = std::vector<TokenBalance>;  // balance_tokens order

struct Balances {
  BalanceList tokens;
  EtherBalance ether;
};

struct PricesAndBalances {
  PriceList token_prices;
  BalanceList tokens;
  Price ether_price;
  EtherBalance ether;
};

struct EtherPriceAndBalance {
  Price price;
  EtherBalance balance;
};

}  // namespace corvelle::engine
