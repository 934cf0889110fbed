#pragma once
// What the engine ever signed, for tests that end by broadcasting all of it again: the chain must then hold
// exactly what the user was told went, whatever bytes any node kept.
#include <filesystem>
#include <set>
#include <string>

#include "engine/engine.h"
#include "eth/rpc_client.h"

namespace corvelle::test {

// Adds the raw transactions the transfer journal in `folder` holds now (decrypted with `engine`'s key) to `raws`.
void collect_signed(const engine::Engine& engine, const std::filesystem::path& folder, std::set<std::string>& raws);

// Sends each of `raws` to the node again, twice (one may wait for another), ignoring refusals; `mine`: a block is
// mined after each round (a node with automine off).
void broadcast_again(const eth::RpcClient& node, const std::set<std::string>& raws, bool mine);

}  // namespace corvelle::test
