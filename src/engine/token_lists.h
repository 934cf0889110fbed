#pragma once
// The tokens the wallet knows. One table of the seven tokens it can send (name, symbol, contract, decimals),
// read by the engine and the screens alike: their decimals are fixed here, and a node that answers other
// decimals for one of them is not believed (an amount would be multiplied by a power of ten).
//
// Contracts are lower-case "0x" texts: the same text goes to the price service and the explorer and picks the
// answer out of a price reply.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvelle::engine {

struct KnownToken {
  std::string name;      // as the token form's selector lists it: "USDC (USDC)"
  std::string symbol;    // "USDC"
  std::string contract;  // lower case
  unsigned decimals;
};

// In the price list's order: LINK, TUSD, UNI, USDC, SHIB, WBTC, USDT.
const std::vector<KnownToken>& known_tokens();
// The table's token at `contract` (any case), or nothing.
const KnownToken* known_token(std::string_view contract);
// "ETH" for Ether (""), the symbol of a known token, else the contract itself.
std::string asset_symbol(std::string_view contract);

// A recipient that would burn what it is sent: the zero address, or (for a token) the token's own contract.
// `to` is an address check_address accepts; `contract` is "" for Ether.
bool is_burn_recipient(std::string_view to, std::string_view contract);

inline const std::string link_contract = "0x514910771af9ca656af840dff83e8264ecf986ca";
inline const std::string tusd_contract = "0x0000000000085d4780b73119b644ae5ecd22b376";
inline const std::string uni_contract = "0x1f9840a85d5af5bf1d1762f925bdaddc4201f984";
inline const std::string usdc_contract = "0xa0b86991c6218b36c1d19d4a2e9eb0ce3606eb48";
inline const std::string shib_contract = "0x95ad61b0a150d79219dcf64e1e6cc01f0b64c4ce";
inline const std::string wbtc_contract = "0x2260fac5e5542a773aa44fbcfedf7c193bc2c599";
inline const std::string usdt_contract = "0xdac17f958d2ee523a2206206994597c13d831ec7";
// A second contract whose balance the dashboard adds to the USDT balance; it has no price.
inline const std::string usdt_second_contract = "0x0d44499364bb5a9710c79c5707025735b44ace51";

// The order of PriceList: LINK, TUSD, UNI, USDC, SHIB, WBTC, USDT.
inline const std::vector<std::string> priced_tokens = {link_contract, tusd_contract, uni_contract, usdc_contract,
                                                      shib_contract, wbtc_contract, usdt_contract};
// The order of BalanceList: the priced tokens, then the second USDT contract.
inline const std::vector<std::string> balance_tokens = {link_contract, tusd_contract, uni_contract,
                                                       usdc_contract, shib_contract, wbtc_contract,
                                                       usdt_contract, usdt_second_contract};
// Both listed in the history as "USDT".
inline const std::vector<std::string> history_tokens = {usdt_contract, usdt_second_contract};

}  // namespace corvelle::engine
