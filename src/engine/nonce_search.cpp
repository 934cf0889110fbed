#include "engine/nonce_search.h"

#include <algorithm>
#include <optional>

#include "engine/ascii_lower.h"

namespace corvelle::engine {
namespace {

using eth::uint256;
using nlohmann::json;

// The search ran out of requests or time: it proves nothing either way.
struct OutOfBounds {};
// The node's answers cannot all be true.
struct Contradiction {};

class Search {
 public:
  Search(const eth::RpcClient& w3, std::string from, const NonceSearchLimits& limits)
      : budget_end_(std::chrono::steady_clock::now() + limits.budget), callers_(w3.deadline()),
        w3_(w3.until(budget_end_)), from_(std::move(from)), limits_(limits) {}

  uint256 head() {
    const uint256 head = eth::parse_quantity(ask([&] { return w3_.call("eth_blockNumber"); }));
    if (head > kMaxBlockNumber) throw Contradiction{};
    return head;
  }

  // The sender's counts at `blocks`, one request.
  std::vector<uint256> counts(const std::vector<uint256>& blocks) {
    std::vector<eth::RpcClient::Call> calls;
    for (const uint256& b : blocks) calls.push_back({"eth_getTransactionCount", {from_, eth::to_quantity(b)}});
    std::vector<uint256> out;
    for (const json& c : ask([&] { return w3_.batch(calls); })) out.push_back(eth::parse_quantity(c));
    return out;
  }

  json block(const uint256& number, bool full) {
    return ask([&] { return w3_.call("eth_getBlockByNumber", {eth::to_quantity(number), full}); });
  }

 private:
  // One request of the search, within its bounds. Time runs out inside the client (w3_ ends every request by the
  // sooner of the budget and the caller's deadline): the caller's deadline reaches the caller, the budget only
  // ends the search.
  template <class Request>
  auto ask(Request request) -> decltype(request()) {
    if (++requests_ > limits_.max_requests) throw OutOfBounds{};
    try {
      return request();
    } catch (const eth::DeadlinePassed&) {
      if (callers_ && *callers_ <= budget_end_) throw;
      throw OutOfBounds{};
    }
  }

  std::chrono::steady_clock::time_point budget_end_;
  std::optional<std::chrono::steady_clock::time_point> callers_;
  eth::RpcClient w3_;
  std::string from_;
  NonceSearchLimits limits_;
  std::size_t requests_ = 0;
};

// The first block whose count passed `nonce`, between `lo` (count not past it) and `hi` (past it), counts at
// evenly spaced blocks per request. Counts never fall as blocks rise.
uint256 narrow(Search& search, const uint256& nonce, uint256 lo, uint256 lo_count, uint256 hi, uint256 hi_count) {
  constexpr std::size_t kProbes = 16;
  while (hi - lo > 1) {
    const uint256 step = std::max<uint256>((hi - lo) / (kProbes + 1), 1);
    std::vector<uint256> blocks;
    for (uint256 b = lo + step; b < hi && blocks.size() < kProbes; b += step) blocks.push_back(b);
    const std::vector<uint256> at = search.counts(blocks);
    for (std::size_t j = 0; j < blocks.size(); ++j) {
      if (at[j] < lo_count || at[j] > hi_count) throw Contradiction{};
      if (at[j] > nonce) {
        hi = blocks[j];
        hi_count = at[j];
        break;
      }
      lo = blocks[j];
      lo_count = at[j];
    }
  }
  return hi;
}

// One of ours among a block's transactions, read whole or as hashes only (a block too large to read whole).
std::optional<std::string> ours_among(const json& block, const std::vector<std::string>& ours) {
  for (const json& tx : block["transactions"]) {
    const json* hash = tx.is_string() ? &tx : tx.is_object() && tx.contains("hash") ? &tx["hash"] : nullptr;
    if (!hash || !hash->is_string()) continue;
    std::string text = ascii_lower(hash->get<std::string>());
    if (std::find(ours.begin(), ours.end(), text) != ours.end()) return text;
  }
  return std::nullopt;
}

bool has_transactions(const json& block) {
  return block.is_object() && block.contains("transactions") && block["transactions"].is_array();
}

// Which transaction of `block` (a block read with its transactions) used the nonce: one of ours by its hash,
// else the sender's transaction of that nonce. `unreadable`: the block, or one of its transactions, does not read
// as nodes write them, so that the sender's transaction may be among them.
std::optional<std::string> user_in(const json& block, const std::string& sender, const uint256& nonce,
                                   const std::vector<std::string>& ours, bool& unreadable) {
  unreadable = !has_transactions(block);
  if (unreadable) return std::nullopt;
  if (std::optional<std::string> hash = ours_among(block, ours)) return hash;
  for (const json& tx : block["transactions"]) {
    try {
      if (ascii_lower(tx.at("from").get<std::string>()) == sender && eth::parse_quantity(tx.at("nonce")) == nonce) {
        return ascii_lower(tx.at("hash").get<std::string>());
      }
    } catch (const std::exception&) {
      unreadable = true;  // not a transaction as nodes write them
    }
  }
  return std::nullopt;
}

}  // namespace

NonceUser find_nonce_user(const eth::RpcClient& w3, const std::string& from, const uint256& nonce,
                          const std::vector<std::string>& ours_in, const NonceSearchLimits& limits) {
  constexpr std::size_t kProbes = 16;
  std::vector<std::string> ours;
  for (const std::string& h : ours_in) ours.push_back(ascii_lower(h));
  const NonceUser contradicts{NonceUser::Kind::contradicts, ""};
  const NonceUser unknowable{NonceUser::Kind::unknowable, ""};
  Search search(w3, from, limits);
  uint256 used_at = 0;
  try {
    const uint256 head = search.head();
    const uint256 head_count = search.counts({head})[0];
    if (head_count <= nonce) return contradicts;  // its head says the nonce is free
    // Back from the head at steps that double across rounds (1, 2, 4, ...), so a recent use is found among
    // recent blocks and any chain takes a few rounds: `hi` stays a block whose count passed the nonce.
    uint256 hi = head, hi_count = head_count, step = 1;
    std::optional<std::pair<uint256, uint256>> lo;  // block, count
    while (!lo) {
      if (hi == 0) return contradicts;  // counts start at 0
      std::vector<uint256> blocks;
      for (; blocks.size() < kProbes; step *= 2) {
        blocks.push_back(step >= head ? 0 : head - step);
        if (blocks.back() == 0) break;
      }
      const std::vector<uint256> at = search.counts(blocks);
      for (std::size_t j = 0; j < blocks.size() && !lo; ++j) {
        if (at[j] > hi_count) throw Contradiction{};  // a count that fell as blocks rose
        if (at[j] > nonce) {
          hi = blocks[j];
          hi_count = at[j];
        } else {
          lo.emplace(blocks[j], at[j]);
        }
      }
      if (blocks.back() == 0 && !lo) return contradicts;
    }
    used_at = narrow(search, nonce, lo->first, lo->second, hi, hi_count);
  } catch (const OutOfBounds&) {
    return unknowable;
  } catch (const Contradiction&) {
    return contradicts;
  } catch (const eth::RpcError&) {
    return unknowable;  // the node keeps no state that old
  } catch (const eth::RpcReplyError&) {
    return contradicts;  // counts or a head that are no quantities
  }
  // The block itself. A node without it (an error), a block too large or malformed: nothing can be learnt.
  const std::string sender = ascii_lower(from);
  try {
    const json block = search.block(used_at, true);
    bool unreadable = false;
    if (const std::optional<std::string> user = user_in(block, sender, nonce, ours, unreadable)) {
      return {NonceUser::Kind::found, *user};
    }
    if (!unreadable) return contradicts;  // not in the block its counts point at
  } catch (const OutOfBounds&) {
    return unknowable;
  } catch (const eth::DeadlinePassed&) {
    throw;
  } catch (const std::exception&) {
  }
  try {
    const json hashes = search.block(used_at, false);
    if (has_transactions(hashes)) {
      if (const std::optional<std::string> hash = ours_among(hashes, ours)) return {NonceUser::Kind::found, *hash};
    }
  } catch (const OutOfBounds&) {
  } catch (const eth::DeadlinePassed&) {
    throw;
  } catch (const std::exception&) {
  }
  return unknowable;
}

}  // namespace corvelle::engine
