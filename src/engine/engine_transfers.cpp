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
  return eth::to_checksum(to);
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
  const uint256 gas_price = eth::parse_quantity(w3.call("eth_gasPrice"));
  return FeeEstimate{true, gas_price * gas, gas};
}

std::string Engine::send_eth(const std::string& to, const std::string& amount, std::uint64_t gas) const {
  const std::string from = eth::to_checksum(get_log_user_address());
  eth::LegacyTransaction tx;
  tx.value = amount_units(amount, ether_decimals);
  tx.to = eth::parse_address(recipient(to));
  tx.gas = gas;
  return sign_and_send(std::move(tx), from);
}

std::string Engine::sign_and_send(eth::LegacyTransaction tx, const std::string& from) const {
  tx.chain_id = mainnet;
  // The pending count: a transfer made before the last one is mined must not reuse its nonce.
  tx.nonce = eth::parse_quantity(w3.call("eth_getTransactionCount", {from, "pending"}));
  tx.gas_price = eth::parse_quantity(w3.call("eth_gasPrice"));

  crypto::PrivateKey key;
  {
    const crypto::SecretText key_text = get_log_user_privatekey();
    key = eth::private_key_from_text(key_text.view());
  }
  const eth::SignedTransaction signed_tx = eth::sign_transaction(tx, key.span());
  // The key must be the sender's: a profile whose key and address disagree sends nothing.
  if (eth::decode_signed_transaction(signed_tx.raw).sender != eth::parse_address(from)) {
    throw std::invalid_argument("the stored private key does not belong to the stored address");
  }
  const json hash = w3.call("eth_sendRawTransaction", {eth::to_hex_prefixed(signed_tx.raw)});
  if (!hash.is_string()) throw eth::RpcReplyError("node answered a transfer without a transaction hash");
  return hash.get<std::string>();
}

unsigned Engine::get_decimals(const std::string& address_token) const {
  const std::string contract = eth::to_checksum(address_token);
  if (const auto known = decimals_.find(contract)) return *known;
  return decimals_.learn(contract, w3.call("eth_call", {decimals_call(contract), "latest"}));
}

TokenBalance Engine::get_balance_erc20(const std::string& address_token) const {
  const std::string contract = eth::to_checksum(address_token);
  const eth::Address owner = eth::parse_address(get_log_user_address());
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
    const eth::Address receiver = eth::parse_address(recipient(to));
    const json tx = {{"from", from},
                     {"to", contract},
                     {"data", eth::to_hex_prefixed(eth::erc20_transfer_call(receiver, units))}};
    gas = gas_units(w3.call("eth_estimateGas", {tx}));
  } catch (const std::exception&) {
    return FeeEstimate{};
  }
  const uint256 gas_price = eth::parse_quantity(w3.call("eth_gasPrice"));
  return FeeEstimate{true, gas_price * gas, gas};
}

std::string Engine::send_erc20(const std::string& to, const std::string& amount, const std::string& address_token,
                               std::uint64_t gas) const {
  const std::string contract = eth::to_checksum(address_token);
  const std::string from = eth::to_checksum(get_log_user_address());
  const unsigned decimals = get_decimals(contract);
  eth::LegacyTransaction tx;
  tx.to = eth::parse_address(contract);
  tx.value = 0;
  tx.data = eth::erc20_transfer_call(eth::parse_address(recipient(to)), amount_units(amount, decimals));
  tx.gas = gas;
  return sign_and_send(std::move(tx), from);
}

}  // namespace corvelle::engine
