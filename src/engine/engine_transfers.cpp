#include <cctype>
#include <limits>
#include <optional>
#include <stdexcept>

#include "crypto/secret.h"
#include "engine/engine.h"
#include "eth/abi.h"
#include "eth/account.h"
#include "eth/address.h"
#include "eth/hex.h"
#include "eth/rpc_client.h"
#include "eth/transaction.h"
#include "eth/units.h"

namespace corvelle::engine {
namespace {

using eth::uint256;
using nlohmann::json;

constexpr unsigned ether_decimals = 18;

// The recipient as the engine uses it: EIP-55 form of any text check_address accepts.
std::string recipient(const std::string& to) {
  if (!eth::check_address(to)) throw std::invalid_argument("the recipient is not an Ethereum address");
  std::string checksum = eth::to_checksum(to);
  // Funds sent there are gone for good.
  if (is_burn_recipient(checksum, "")) throw std::invalid_argument("the recipient would burn the funds");
  return checksum;
}

// A token transfer to the token's own contract is lost the same way.
std::string token_recipient(const std::string& to, const std::string& contract) {
  std::string checksum = recipient(to);
  if (is_burn_recipient(checksum, contract)) throw std::invalid_argument("the recipient is the token's own contract");
  return checksum;
}

// Exact base units of a typed amount; nothing to send is no transfer.
uint256 amount_units(const std::string& amount, unsigned decimals) {
  const uint256 units = eth::parse_units(amount, decimals);
  if (units == 0) throw std::invalid_argument("amount must be above zero");
  return units;
}

std::uint64_t gas_units(const json& quantity) {
  const uint256 gas = eth::parse_quantity(quantity);
  if (gas > std::numeric_limits<std::uint64_t>::max()) throw eth::RpcReplyError("gas estimate out of range");
  return static_cast<std::uint64_t>(gas);
}

json decimals_call(const std::string& contract) {
  return {{"to", contract}, {"data", eth::to_hex_prefixed(eth::erc20_decimals_call())}};
}

}  // namespace

FeeEstimate Engine::send_eth_etimated_gas(const std::string& to, const std::string& amount) const {
  const std::string from = eth::to_checksum(get_log_user_address());
  const uint256 value = amount_units(amount, ether_decimals);
  const std::string receiver = recipient(to);
  const json tx = {{"to", receiver}, {"from", from}, {"value", eth::to_quantity(value)}, {"chainId", "0x1"}};
  const std::uint64_t gas = gas_units(w3.call("eth_estimateGas", {tx}));
  FeeEstimate estimate = quote(gas);
  if (!estimate.ok) throw eth::RpcReplyError("gas estimate outside what a transfer can use");
  return estimate;
}

FeeEstimate Engine::quote(std::uint64_t gas) const {
  // The price and the latest block in one round trip.
  const auto replies = w3.batch({{"eth_gasPrice"}, {"eth_getBlockByNumber", {"latest", false}}});
  const uint256 gas_price = eth::parse_quantity(replies[0]);
  if (gas_price > kMaxGasPrice) throw eth::RpcReplyError("gas price above 10000 gwei");
  if (!replies[1].is_object() || !replies[1].contains("gasLimit")) {
    throw eth::RpcReplyError("node answered no latest block");
  }
  const uint256 block_gas_limit = eth::parse_quantity(replies[1]["gasLimit"]);
  // A limit below any transfer's needs, or one no block can hold, is no estimate.
  if (gas < kMinTransferGas || gas > block_gas_limit || gas > kMaxTransferGas) return FeeEstimate{};
  return FeeEstimate{true, gas_price * gas, gas, gas_price};
}

FeeEstimate Engine::estimate_transfer(const TransferIntent& intent) const {
  // An estimate for an entry that has ended answers nobody.
  if (intent.entry != 0) check_entry(intent.entry);
  if (intent.contract.empty()) return send_eth_etimated_gas(intent.to, intent.amount);
  return send_erc20_estimated_gas(intent.to, intent.amount, intent.contract);
}

eth::LegacyTransaction Engine::unsigned_transfer(const TransferIntent& intent, const eth::RpcClient& node) const {
  eth::LegacyTransaction tx;
  tx.chain_id = mainnet;
  if (intent.contract.empty()) {
    tx.value = amount_units(intent.amount, ether_decimals);
    tx.to = eth::parse_address(recipient(intent.to));
    return tx;
  }
  const std::string contract = eth::to_checksum(intent.contract);
  const unsigned decimals = decimals_of(contract, node);
  tx.to = eth::parse_address(contract);
  tx.value = 0;
  tx.data = eth::erc20_transfer_call(eth::parse_address(token_recipient(intent.to, contract)),
                                     amount_units(intent.amount, decimals));
  return tx;
}

unsigned Engine::get_decimals(const std::string& address_token) const { return decimals_of(address_token, w3); }

unsigned Engine::decimals_of(const std::string& address_token, const eth::RpcClient& node) const {
  const std::string contract = eth::to_checksum(address_token);
  if (const auto known = decimals_.find(contract)) return *known;
  return decimals_.learn(contract, node.call("eth_call", {decimals_call(contract), "latest"}));
}

TokenBalance Engine::get_balance_erc20(const std::string& address_token) const {
  return token_balance_of(address_token, get_log_user_address());
}

TokenBalance Engine::token_balance_of(const std::string& address_token, const std::string& owner_text) const {
  const std::string contract = eth::to_checksum(address_token);
  const eth::Address owner = eth::parse_address(owner_text);
  try {
    const json balance_call = {{"to", contract}, {"data", eth::to_hex_prefixed(eth::erc20_balance_of_call(owner))}};
    json balance;
    std::optional<unsigned> decimals = decimals_.find(contract);
    if (decimals) {
      balance = w3.call("eth_call", {balance_call, "latest"});
    } else {
      // Both reads in one request, so that a list of balances costs one round trip also the
      // first time.
      auto replies = w3.batch({{"eth_call", {balance_call, "latest"}}, {"eth_call", {decimals_call(contract), "latest"}}});
      balance = std::move(replies[0]);
      decimals = decimals_.learn(contract, replies[1]);
    }
    if (!balance.is_string()) return TokenBalance{};
    return TokenBalance{true, eth::decode_uint_word(balance.get<std::string>()), *decimals};
  } catch (const std::exception&) {
    return TokenBalance{};
  }
}

FeeEstimate Engine::send_erc20_estimated_gas(const std::string& to, const std::string& amount,
                                             const std::string& address_token) const {
  const std::string contract = eth::to_checksum(address_token);
  const std::string from = eth::to_checksum(get_log_user_address());
  const unsigned decimals = get_decimals(contract);
  std::uint64_t gas = 0;
  try {
    const uint256 units = amount_units(amount, decimals);
    const eth::Address receiver = eth::parse_address(token_recipient(to, contract));
    const json tx = {{"from", from},
                     {"to", contract},
                     {"data", eth::to_hex_prefixed(eth::erc20_transfer_call(receiver, units))}};
    gas = gas_units(w3.call("eth_estimateGas", {tx}));
  } catch (const std::exception&) {
    return FeeEstimate{};
  }
  // An absurd gas limit is a refused estimate; a price the engine cannot read, or an absurd one, reaches
  // the caller.
  return quote(gas);
}

}  // namespace corvelle::engine
