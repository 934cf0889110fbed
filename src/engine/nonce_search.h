#pragma once
// Which transaction used a nonce of a sender, read from the node: the block in which the sender's count passed the
// nonce is searched for, then read. Every search is bounded in requests and time whatever the node answers, and
// answers that cannot be true (a head beyond any chain, counts that fall as blocks rise, a block that does not hold
// what its counts say) end it as a contradiction rather than a search without end.
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/transfer_settling.h"
#include "eth/rpc_client.h"
#include "eth/uint256.h"

namespace corvelle::engine {

struct NonceSearchLimits {
  // Requests one search may make. A chain of 2^40 blocks takes about 16: the head, its count, three rounds back
  // from the head and ten of narrowing, then the block.
  std::size_t max_requests = 32;
  // Time one search may take: no request of it starts after that, and one under way then is cut (also each call
  // of a batch that a node which takes no batches is asked one by one).
  std::chrono::steady_clock::duration budget = std::chrono::seconds(15);
};

// The highest block number taken as true: at a block a second, 2^40 blocks take some 35,000 years.
inline const eth::uint256 kMaxBlockNumber = eth::uint256(1) << 40;

// `ours`: the hashes the journal holds for that nonce (lower case); a transaction of the block carrying one of them
// is ours, however the rest of it reads. Throws only what the transport throws for the head or count reads (the
// node cannot be reached: the press fails and a later one asks again), and eth::DeadlinePassed wherever the
// deadline of `w3` (its caller's, eth::RpcClient::until) ends the search before its own budget would: a search cut
// short proves nothing, and its caller has no time left to act on it. An error answer means a node without that
// old state (unknowable).
NonceUser find_nonce_user(const eth::RpcClient& w3, const std::string& from, const eth::uint256& nonce,
                          const std::vector<std::string>& ours, const NonceSearchLimits& limits = {});

}  // namespace corvelle::engine
