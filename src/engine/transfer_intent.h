#pragma once
// One transfer as the user asked for it, the signed bytes that carry it, and what became of a press of Send.
//
// The rule these types serve: one intent moves money at most once. The engine knows the hash of the bytes it
// sends before it sends them; when it cannot tell whether the node took them (no reply, a time-out, a reset, a
// 5xx, or an error reply that a second copy of the same bytes would also get), it keeps the signed bytes as
// `SignedTransfer`, and the next press for the same intent settles them first (asks the node for the hash,
// sends the very same bytes again) instead of signing a new transaction.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "eth/uint256.h"

namespace corvelle::engine {

// What the user asked for.
struct TransferIntent {
  std::string to;        // recipient, an address check_address accepts
  std::string amount;    // exact decimal text in whole units ("8.2")
  std::string contract;  // token contract; "" for Ether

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

// Signed bytes that went to the node (or may have) without a clear answer.
struct SignedTransfer {
  TransferIntent intent;  // what they carry
  std::string raw;        // "0x" and the raw transaction
  std::string hash;       // "0x" and the Keccak-256 of the raw bytes, lower case
  eth::uint256 nonce = 0;
  std::string from;       // the sender, EIP-55

  friend bool operator==(const SignedTransfer&, const SignedTransfer&) = default;
};

// What became of a press of Send.
struct TransferResult {
  enum class Status {
    sent,        // the node holds the transaction: `hash`
    price_rose,  // the node's gas price is above the quote's: nothing was signed (`gas_price_now`)
    failed,      // not sent; `unsettled` holds bytes the node may have taken
  };
  Status status = Status::failed;
  std::string hash;
  eth::uint256 gas_price_now = 0;
  std::optional<SignedTransfer> unsettled;
  // The failure behind `failed` (the node's refusal, a transport failure), for callers that report it.
  std::exception_ptr failure;
};

}  // namespace corvelle::engine
