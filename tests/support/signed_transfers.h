#pragma once
// What the engine ever signed, for tests that end by broadcasting all of it again: the chain must then hold
// exactly what the user was told went, whatever bytes any node kept.
#include <filesystem>
#include <set>
#include <string>

#include "engine/engine.h"
#include "eth/rpc_client.h"
#include "eth/transaction.h"
#include "eth/uint256.h"

namespace corvelle::test {

// Adds the raw transactions the transfer journal in `folder` holds now (decrypted with `engine`'s key) to `raws`.
void collect_signed(const engine::Engine& engine, const std::filesystem::path& folder, std::set<std::string>& raws);

// Sends each of `raws` to the node again, twice (one may wait for another), ignoring refusals; `mine`: a block is
// mined after each round (a node with automine off).
void broadcast_again(const eth::RpcClient& node, const std::set<std::string>& raws, bool mine);

// A transaction of another wallet holding the same key: 1 wei at `nonce`, at the node's gas price, to an address
// no test watches. Signed only; the test sends it when it chooses.
eth::SignedTransaction another_wallets_transaction(const eth::RpcClient& node, const std::string& private_key,
                                                   const eth::uint256& nonce);

}  // namespace corvelle::test
