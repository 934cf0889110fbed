#include "engine/transfer_settling.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace corvelle::engine {
namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

Settlement settle_entry(const JournalEntry& entry, const eth::uint256& mined_before,
                        const std::vector<nlohmann::json>& lookups, const eth::uint256& mined_after) {
  using Kind = Settlement::Kind;
  std::optional<std::size_t> pending;
  for (std::size_t i = 0; i < entry.attempts.size() && i < lookups.size(); ++i) {
    const nlohmann::json& tx = lookups[i];
    if (!tx.is_object()) continue;
    const auto block = tx.find("blockNumber");
    if (block != tx.end() && !block->is_null()) return {Kind::mined, i};
    if (!pending) pending = i;
  }
  if (pending) return {Kind::pending, *pending};
  if (mined_before > entry.nonce) return {Kind::nonce_used, 0};
  if (mined_after > entry.nonce) return {Kind::undecided, 0};
  return {Kind::open, 0};
}

Refusal classify_refusal(const std::string& message) {
  const std::string m = lower(message);
  // The same bytes again (geth, erigon, nethermind and hardhat word it differently).
  if (has(m, "already known") || has(m, "known transaction") || has(m, "alreadyknown") ||
      has(m, "already imported") || has(m, "already in the mempool")) {
    return Refusal::known;
  }
  if (has(m, "replacement transaction underpriced") || has(m, "nonce too low") || has(m, "nonce has already been used") ||
      has(m, "oldnonce") || has(m, "replacement")) {
    return Refusal::nonce_taken;
  }
  if (has(m, "insufficient funds") || has(m, "enough funds") || has(m, "intrinsic gas too low") ||
      has(m, "gas too low") || has(m, "requires at least") || has(m, "underpriced") || has(m, "too low for the next block") ||
      has(m, "less than block base fee") || has(m, "exceeds block gas limit") || has(m, "gas limit reached") ||
      has(m, "invalid sender") || has(m, "invalid signature") || has(m, "signed for another chain") ||
      has(m, "only replay-protected") || has(m, "nonce too high") || has(m, "exceeds the configured cap") ||
      has(m, "oversized data")) {
    return Refusal::final;
  }
  return Refusal::unclear;
}

std::string refusal_reason(const std::string& message) {
  const std::string m = lower(message);
  if (has(m, "insufficient funds") || has(m, "enough funds")) return "insufficient funds";
  if (has(m, "gas too low") || has(m, "requires at least")) return "gas too low";
  if (has(m, "underpriced") || has(m, "too low for the next block") || has(m, "less than block base fee")) {
    return "gas price too low";
  }
  if (has(m, "gas limit")) return "gas above the block limit";
  if (has(m, "nonce too high")) return "nonce too high";
  // Anything else in the node's own words: printable ASCII only, cut to what the message line holds.
  std::string plain;
  for (char c : message) {
    if (c >= 0x20 && c < 0x7f) plain += c;
  }
  constexpr std::size_t kMax = 32;
  if (plain.size() > kMax) plain = plain.substr(0, kMax - 3) + "...";
  return plain.empty() ? "refused by the node" : plain;
}

}  // namespace corvelle::engine
