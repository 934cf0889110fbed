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
  if (intent.contract.empty()) return send_eth_etimated_gas(intent.to, intent.amount);
  return send_erc20_estimated_gas(intent.to, intent.amount, intent.contract);
}

eth::LegacyTransaction Engine::unsigned_transfer(const TransferIntent& intent) const {
  eth::LegacyTransaction tx;
  tx.chain_id = mainnet;
  if (intent.contract.empty()) {
    tx.value = amount_units(intent.amount, ether_decimals);
    tx.to = eth::parse_address(recipient(intent.to));
    return tx;
  }
  const std::string contract = eth::to_checksum(intent.contract);
  const unsigned decimals = get_decimals(contract);
  tx.to = eth::parse_address(contract);
  tx.value = 0;
  tx.data = eth::erc20_transfer_call(eth::parse_address(recipient(intent.to)), amount_units(intent.amount, decimals));
  return tx;
}

SignedTransfer Engine::sign(eth::LegacyTransaction tx, const TransferIntent& intent, const std::string& from) const {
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
  return SignedTransfer{intent, eth::to_hex_prefixed(signed_tx.raw), eth::to_hex_prefixed(signed_tx.hash), tx.nonce,
                        from};
}

bool Engine::node_has(const std::string& hash) const {
  return !w3.call("eth_getTransactionByHash", {hash}).is_null();
}

namespace {

TransferResult sent(const std::string& hash) {
  TransferResult r;
  r.status = TransferResult::Status::sent;
  r.hash = hash;
  return r;
}

TransferResult unsettled(const SignedTransfer& s, std::exception_ptr failure) {
  TransferResult r;
  r.unsettled = s;
  r.failure = std::move(failure);
  return r;
}

}  // namespace

TransferResult Engine::submit(SignedTransfer s) const {
  std::exception_ptr failure;
  try {
    if (w3.call("eth_sendRawTransaction", {s.raw}).is_string()) return sent(s.hash);
    throw eth::RpcReplyError("node answered a transfer without a transaction hash");
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  // No clear answer: a lost reply, a time-out, or the refusal that a second copy of bytes the node already
  // took gets ("nonce too low", "already known"). The hash tells.
  try {
    if (node_has(s.hash)) return sent(s.hash);
  } catch (const std::exception&) {
  }
  // Kept even after a plain refusal: the next press for this intent sends these very bytes again.
  return unsettled(s, failure);
}

TransferResult Engine::transfer(const TransferIntent& intent, const FeeEstimate& quote,
                                const std::optional<SignedTransfer>& earlier) const {
  if (!quote.ok) throw std::invalid_argument("no fee estimate to send with");
  if (quote.gas < kMinTransferGas || quote.gas > kMaxTransferGas) {
    throw std::invalid_argument("the estimate's gas limit is out of bounds");
  }
  if (quote.gas_price > kMaxGasPrice) throw std::invalid_argument("the estimate's gas price is out of bounds");
  const std::string from = eth::to_checksum(get_log_user_address());
  eth::LegacyTransaction tx = unsigned_transfer(intent);

  // Bytes an earlier press left unsettled go first: none of them may be mined beside a new transaction.
  std::optional<SignedTransfer> open;
  if (earlier && earlier->from == from) {
    try {
      if (node_has(earlier->hash)) return sent(earlier->hash);
      const uint256 mined = eth::parse_quantity(w3.call("eth_getTransactionCount", {from, "latest"}));
      // A mined nonce past theirs, and they are not the transaction mined there: they can never be mined.
      if (mined <= earlier->nonce) open = earlier;
    } catch (const std::exception&) {
      // The node cannot be asked. The same intent may send the same bytes again (it can land once at most);
      // another intent must wait until the node can tell.
      if (earlier->intent == intent) return submit(*earlier);
      return unsettled(*earlier, std::current_exception());
    }
    if (open && open->intent == intent) return submit(*open);
  }

  // The fee shown is the most this transfer may cost: a gas price that rose since means a new estimate.
  const uint256 price_now = eth::parse_quantity(w3.call("eth_gasPrice"));
  if (price_now > quote.gas_price) {
    TransferResult r;
    r.status = TransferResult::Status::price_rose;
    r.gas_price_now = price_now;
    r.unsettled = open;
    return r;
  }
  // Another intent after unsettled bytes takes their nonce, so that at most one of the two is ever mined.
  // Otherwise the pending count: a transfer made before the last one is mined must not reuse its nonce.
  tx.nonce = open ? open->nonce : eth::parse_quantity(w3.call("eth_getTransactionCount", {from, "pending"}));
  tx.gas = quote.gas;
  tx.gas_price = quote.gas_price;
  return submit(sign(std::move(tx), intent, from));
}

namespace {

std::string hash_or_failure(const TransferResult& r) {
  if (r.status == TransferResult::Status::sent) return r.hash;
  if (r.status == TransferResult::Status::price_rose) {
    throw std::runtime_error("the gas price rose above the estimate's; nothing was signed");
  }
  if (r.failure) std::rethrow_exception(r.failure);
  throw std::runtime_error("the transfer was not sent");
}

}  // namespace

std::string Engine::send_eth(const std::string& to, const std::string& amount, const FeeEstimate& quote) const {
  return hash_or_failure(transfer({to, amount, ""}, quote));
}

std::string Engine::send_erc20(const std::string& to, const std::string& amount, const std::string& address_token,
                               const FeeEstimate& quote) const {
  return hash_or_failure(transfer({to, amount, address_token}, quote));
}

unsigned Engine::get_decimals(const std::string& address_token) const {
  const std::string contract = eth::to_checksum(address_token);
  if (const auto known = decimals_.find(contract)) return *known;
  return decimals_.learn(contract, w3.call("eth_call", {decimals_call(contract), "latest"}));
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
    const eth::Address receiver = eth::parse_address(recipient(to));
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
