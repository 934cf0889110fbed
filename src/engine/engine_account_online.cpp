/*
 * Reads the connection state, chain id and Ether balances through w3; get_balance puts the log
 * user's address in checksum form before balance_of asks for its latest balance.
 */
#include "engine/engine.h"

#include "eth/address.h"
#include "eth/rpc_client.h"

namespace corvelle::engine {

bool Engine::is_connected() const { return w3.is_connected(); }

eth::uint256 Engine::chain_id() const { return eth::parse_quantity(w3.call("eth_chainId")); }

EtherBalance Engine::get_balance() const { return balance_of(eth::to_checksum(get_log_user_address())); }

EtherBalance Engine::balance_of(const std::string& owner) const {
  return EtherBalance{eth::parse_quantity(w3.call("eth_getBalance", {owner, "latest"}))};
}

}  // namespace corvelle::engine
