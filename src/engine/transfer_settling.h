#pragma once
// What the node's answers say about transfers the engine signed: the readings that settle a journal entry, and
// what a refusal of eth_sendRawTransaction means. Pure functions, apart from the node, so that every case can be
// put to them directly.
#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/transfer_journal.h"
#include "eth/uint256.h"

namespace corvelle::engine {

// Where one journal entry stands, read from the sender's mined count, then every hash of the entry, then the
// mined count again (in that order: a transaction mined between the reads can then never look like a nonce
// taken by another).
struct Settlement {
  enum class Kind {
    mined,       // attempts[attempt] is in a block
    pending,     // attempts[attempt] is known to the node, not yet mined
    nonce_used,  // the nonce was mined before the hashes were asked for, and the node knows none of them: one of
                 // ours may have gone (a lagging backend), or another transaction took the nonce
    open,        // the nonce is free and the node knows none of the hashes: their outcome is unknown
    undecided,   // the nonce was mined between the reads: ask again
  };
  Kind kind = Kind::open;
  std::size_t attempt = 0;
};
// `lookups`: the answers to eth_getTransactionByHash for entry.attempts, in their order.
Settlement settle_entry(const JournalEntry& entry, const eth::uint256& mined_before,
                        const std::vector<nlohmann::json>& lookups, const eth::uint256& mined_after);

// What a node's refusal of a raw transaction says about its nonce.
enum class Refusal {
  known,        // the node already holds these very bytes: they are sent
  nonce_taken,  // another transaction holds or used the nonce (maybe one of ours): nothing is settled yet
  final,        // these bytes can never be mined (funds, gas, price below the pool's floor, bad signature)
  unclear,      // anything else: treated like no answer at all
};
Refusal classify_refusal(const std::string& message);

// The node's reason for a final refusal, short enough for a form's message line.
std::string refusal_reason(const std::string& message);

}  // namespace corvelle::engine
