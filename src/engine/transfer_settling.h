#pragma once
// What the node's answers say about transfers the engine signed: the readings that settle a journal entry, and
// what a refusal of eth_sendRawTransaction means. Pure functions, apart from the node, so that every case can be
// put to them directly.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/transfer_intent.h"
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
    nonce_used,  // the nonce was mined before the hashes were asked for, and the node knows none of them: the
                 // block that used it tells whether one of ours went (look-ups that lag) or another did
    open,        // the nonce is free and the node knows none of the hashes. That proves nothing: a node that
                 // dropped them, or a backend behind the chain, may still see any of them mined
    undecided,   // the nonce was mined between the reads: ask again
  };
  Kind kind = Kind::open;
  std::size_t attempt = 0;
};
// `lookups`: the answers to eth_getTransactionByHash for entry.attempts, in their order.
Settlement settle_entry(const JournalEntry& entry, const eth::uint256& mined_before,
                        const std::vector<nlohmann::json>& lookups, const eth::uint256& mined_after);

// Which transaction used a nonce, read from the block in which the sender's count passed it.
struct NonceUser {
  enum class Kind {
    found,        // `hash` used it
    unknowable,   // the node cannot show that block's state (it keeps no old state)
    contradicts,  // the node's blocks deny what its count says: a backend behind the chain
  };
  Kind kind = Kind::unknowable;
  std::string hash;  // lower case
};

// What the node said of one sender in one request round: the settling reads of its entries (when it has any),
// and the gas price and pending count a new transaction needs (when asked).
struct SenderReading {
  eth::uint256 mined_before = 0;
  eth::uint256 mined_after = 0;
  std::vector<std::vector<nlohmann::json>> lookups;  // per entry, per attempt
  eth::uint256 gas_price = 0;
  eth::uint256 pending = 0;
  // Who used the nonces of entries whose hashes the node does not know (SenderSettled::search asks for them).
  std::map<eth::uint256, NonceUser> nonce_users;
  // The node's head (with the send reads): the block a transfer signed now is signed on top of. "" when unread.
  eth::uint256 head = 0;
  std::string head_hash;
};

// A transaction to broadcast again: entries[entry].attempts[attempt].
struct Resend {
  std::size_t entry = 0;
  std::size_t attempt = 0;
};

// A sender's entries after one reading, and what a press learns from them.
struct SenderSettled {
  std::vector<JournalEntry> entries;  // what stays in the journal
  // What the press tells instead of signing: a transfer whose outcome the user has not been told (it went,
  // another one went in its place, it may have gone, it never went). One at a time, the pressed transfer's own
  // first; the others are told by the presses that follow.
  std::optional<TransferResult> verdict;
  bool changed = false;    // `entries` differ from what the journal holds
  bool undecided = false;  // a nonce was mined between the reads: read again
  // The node contradicts itself (a nonce its count says is used, in no block it shows), or shows two
  // transactions of one nonce only pending while the user was told of the other: ask again later.
  bool behind = false;
  // An earlier signing of the pressed transfer may still be mined where this press cannot replace it (its nonce
  // above what the node can take next, or held by a transaction the node answered): signing it anew could pay
  // twice, so the press signs nothing until that nonce is settled.
  bool own_unsettled = false;
  // Nonces used while the node knows none of their entry's hashes: the reading needs their users
  // (SenderReading::nonce_users) before those entries can be settled. They stay as they are meanwhile.
  std::vector<eth::uint256> search;
  // Sent transfers (the node answered their hash, or showed them) that the node cannot show now while their nonce
  // is free: their own bytes go to the node again, so that what the user was told went still can. Nothing new is
  // ever signed in their place. Oldest nonce first.
  std::vector<Resend> resend;
  // The lowest nonce the node can take next: its pending and mined counts, moved past the nonces our own
  // transactions hold on the node (a count that lags behind them). A new transfer never goes above it: a nonce
  // there waits behind a gap that nothing fills.
  eth::uint256 frontier = 0;
};
// `being_shown`: outcomes of this program's presses on their way to a screen of the open wallet entry; the user
// is about to see them, so they are not told again (the journal learns them once shown).
SenderSettled settle_sender(const std::vector<JournalEntry>& entries, const SenderReading& reading,
                            const TransferIntent& pressed, const std::vector<ShownOutcome>& being_shown = {});

// The nonce a new transfer takes after a reading with no verdict: an entry of unknown outcome at or below the
// frontier (the new transfer replaces it there, so at most one of them is ever mined), the one holding the same
// transfer first, else the lowest; else the frontier itself.
eth::uint256 nonce_for_new_transfer(const SenderSettled& settled, const TransferIntent& pressed);

// Bytes of `waiting` the node refused for a gap below them may wait there, and the next transfer fills it, when the
// gap is none of the sender's making: the lowest nonce the node can take is held by none of the sender's entries
// (another wallet of the same key had a transaction there, which the pool dropped) and the node's head is past the
// block the waiting entry's press saw (a node that lags shows such a gap too, and its head gives it away).
bool gap_of_another_wallet(const SenderSettled& settled, const SenderReading& reading, const JournalEntry& waiting);

// Marks what a screen showed on the entries it concerns; an entry settled on the chain whose outcome the user
// has now been told leaves. True when anything changed.
bool apply_shown(std::vector<JournalEntry>& entries, const ShownOutcome& shown);
// The same for several marks, in their order.
bool apply_shown(std::vector<JournalEntry>& entries, const std::vector<ShownOutcome>& shown);

// What a node's refusal of a raw transaction says about its nonce.
enum class Refusal {
  known,        // the node already holds these very bytes: they are sent
  nonce_taken,  // another transaction holds or used the nonce (maybe one of ours): nothing is settled yet
  gap,          // a lower nonce of the sender is unused on the node: these bytes wait for it, or for a chain
                // that has them
  final,        // these bytes can never be mined (funds, gas, price below the pool's floor, bad signature)
  unclear,      // anything else: treated like no answer at all
};
Refusal classify_refusal(const std::string& message);

// The node's reason for a final refusal, short enough for a form's message line.
std::string refusal_reason(const std::string& message);

}  // namespace corvelle::engine
