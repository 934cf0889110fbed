#pragma once
// One transfer as the user asked for it, and what became of a press of Send.
//
// The rule these types serve: one intent moves money at most once, whatever the network, the screens, a log-out,
// a restart or a second copy of the program do. The engine, not a screen, keeps that promise: every transfer it
// signs is written to the sender's journal (engine/transfer_journal.h) before its bytes leave, and the journal is
// settled with the node before anything new is signed for that sender. A screen only hands in what the user
// pressed and shows the outcome.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "eth/uint256.h"

namespace corvelle::engine {

// What the user asked for. `entry` names the wallet entry in which Send was pressed (Engine::current_entry):
// the engine signs nothing for an entry that has ended. `from` is the sender; empty means the entry's own
// address, and any other sender than the entry's is refused.
struct TransferIntent {
  std::string to;        // recipient, an address check_address accepts
  std::string amount;    // exact decimal text in whole units ("8.2")
  std::string contract;  // token contract; "" for Ether
  std::uint64_t entry = 0;
  std::string from{};

  // The same transfer: sender, recipient, asset and amount (the entry it was pressed in does not matter).
  bool same_transfer(const TransferIntent& other) const;
  // As the screens compare what a form holds: recipient, amount and asset.
  bool same_form(const TransferIntent& other) const {
    return to == other.to && amount == other.amount && contract == other.contract;
  }
  friend bool operator==(const TransferIntent&, const TransferIntent&) = default;
};

// Bounds on what a node may tell the engine to pay. A node that answers more is refused: no fee is shown and
// nothing is signed with it.
//  - gas limit: an estimate above the latest block's gas limit could never be mined (and would hold its fee);
//    at send time a quoted gas limit must lie between 21000 (the least any transfer uses) and 100 million
//    (above any main-network block gas limit to date).
//  - gas price: at most 10,000 gwei (10^13 wei), some ten times the highest main-network spikes; a plain
//    transfer at that price costs 0.21 ETH.
inline constexpr std::uint64_t kMinTransferGas = 21000;
inline constexpr std::uint64_t kMaxTransferGas = 100'000'000;
inline const eth::uint256 kMaxGasPrice = eth::uint256(10'000) * 1'000'000'000u;

// What a screen that showed an outcome tells the journal: the entry (sender and nonce, and the hash of the
// transaction the outcome names, so that it never lands on another entry of the same nonce) and what the user
// now knows of it (JournalEntry::told).
struct ShownOutcome {
  std::string from;
  eth::uint256 nonce = 0;
  std::string hash;
  std::string told;
  bool operator==(const ShownOutcome&) const = default;
};

// What became of a press of Send. Every status but `sent` leaves the pressed transfer unsent as far as the
// engine can tell; which of them it is decides what the user is told.
struct TransferResult {
  enum class Status {
    sent,                // the node holds the pressed transfer: `hash` (signed by this press, or found: an
                         // earlier press of the same transfer whose outcome the user never saw)
    earlier_sent,        // an earlier, different transfer of this sender went (`earlier`, `hash`: in a block);
                         // the pressed one was not signed and goes with a new press
    earlier_pending,     // an earlier, different transfer of this sender nobody was told of is on its way
                         // (`earlier`, `hash`: the node holds it, not yet in a block; or its own bytes went to the
                         // node again just now). Nothing was signed
    went_instead,        // the transaction that went at an earlier transfer's nonce (`earlier`, `hash`) is not the
                         // one the user was told went (`told_went`), which can no longer go. Nothing was signed
    may_have_been_sent,  // the nonce of an earlier transfer (`earlier`) was used while the node knows none of
                         // its hashes: it may have gone. Nothing was signed; a new press signs anew
    never_went,          // another transaction used the nonce of an earlier transfer the user was told went
                         // (`earlier`): it can never go. Nothing was signed
    not_sent,            // the node refused the transfer for good: `reason`; `earlier` when the bytes it refused
                         // were an earlier transfer's, sent again, and the pressed one was not signed
    unknown,             // no clear answer: the transfer holds its nonce, and the next press settles it first
    price_rose,          // the node's gas price is above the quote's: nothing was signed (`gas_price_now`)
    journal_unreadable,  // the journal could not be read just now (a passing failure): nothing was signed
    node_behind,         // the node's answers contradict each other or what the wallet has seen (a backend
                         // behind the chain): they prove nothing, and nothing was signed. A later press asks again
    timed_out,           // the press's time ran out before anything was signed (a node too slow): nothing was
                         // signed or told, and a later press asks again
  };
  Status status = Status::unknown;
  std::string hash;
  std::optional<TransferIntent> earlier;
  std::optional<TransferIntent> told_went;
  std::string reason;
  eth::uint256 gas_price_now = 0;
  // The failure behind `unknown` (a transport failure, an answer that proves nothing), for callers that report it.
  std::exception_ptr failure;
  // What showing this outcome tells the journal (Engine::outcome_shown); none for outcomes it keeps no record of.
  std::optional<ShownOutcome> shown;
};

}  // namespace corvelle::engine
