// Which transaction used a nonce of a sender, asked of a stand-in node that shows a chain: its head, the sender's
// count at every block, and the one block holding transactions. Whatever the node answers, the search ends within
// its bounds: a long chain takes a handful of requests, answers that cannot all be true are a contradiction, a
// node that cannot show the block (no old state, a block it cannot send whole or that does not read as a block)
// leaves it unknowable, a transaction carrying one of our hashes is ours however the rest of it reads, and a slow
// node that takes no batches is cut at the sooner of the search's budget and its caller's deadline.
#include "engine/nonce_search.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>

#include "support/json_rpc_stand_in.h"

namespace corvelle::engine {

void PrintTo(NonceUser::Kind kind, std::ostream* out) {
  using enum NonceUser::Kind;
  *out << (kind == found ? "found" : kind == unknowable ? "unknowable" : "contradicts");
}

namespace {

using eth::uint256;
using nlohmann::json;
using Kind = NonceUser::Kind;

// The sender as the engine names it (mixed case); the node writes addresses in lower case.
const std::string kSender = "0x5AAeb6053F3E94C9b9A09f33669435E7Ef1BeAed";
const std::string kSenderLower = "0x5aaeb6053f3e94c9b9a09f33669435e7ef1beaed";
const std::string kOther = "0x" + std::string(40, 'b');
const uint256 kNonce = 7;
const uint256 kLongHead = (uint256(1) << 40) - 1;  // a chain of 2^40 blocks
const uint256 kFarBack = 123456789;
const std::string kMine = "0x" + std::string(64, 'a');    // a hash the journal holds
const std::string kTheirs = "0x" + std::string(64, 'c');  // the sender's transaction from another wallet

json transfer(const std::string& from, const uint256& nonce, const std::string& hash) {
  return {{"from", from}, {"to", kOther}, {"nonce", eth::to_quantity(nonce)}, {"hash", hash}, {"value", "0x1"}};
}

// The sender's count at a block; none: an error answer (a node without that old state).
using Counts = std::function<std::optional<uint256>(const uint256& block)>;

// What the stand-in node shows. Every block but `block` holds no transactions.
struct Chain {
  json head;  // the answer to eth_blockNumber
  Counts counts;
  uint256 block = 0;
  json txs = json::array();  // its transactions in full; null: the node shows that block as null
  bool oversized = false;    // in full, the block is larger than a reply may be
};

// The same count at every block.
Counts always(const uint256& count) {
  return [count](const uint256&) -> std::optional<uint256> { return count; };
}

// A chain of 2^40 blocks whose block `at` holds the sender's transaction `kTheirs` at the nonce, beside another's.
Chain used_in(const uint256& at) {
  const json another = transfer(kOther, kNonce, "0x" + std::string(64, 'd'));
  return {eth::to_quantity(kLongHead),
          [at](const uint256& b) -> std::optional<uint256> { return b >= at ? kNonce + 1 : kNonce; }, at,
          json::array({another, transfer(kSenderLower, kNonce, kTheirs)})};
}

json answer(const Chain& chain, const std::string& method, const json& params) {
  if (method == "eth_blockNumber") return chain.head;
  if (method == "eth_getTransactionCount") {
    if (params.at(0) != kSender) throw test::JsonRpcErrorAnswer{-32602, "another sender"};
    const std::optional<uint256> count = chain.counts(eth::parse_quantity(params.at(1)));
    if (!count) throw test::JsonRpcErrorAnswer{-32000, "missing trie node"};
    return eth::to_quantity(*count);
  }
  if (method != "eth_getBlockByNumber") throw test::JsonRpcErrorAnswer{-32601, "method not found"};
  const bool full = params.at(1).get<bool>();
  json block = {{"number", params.at(0)}, {"transactions", json::array()}};
  if (eth::parse_quantity(params.at(0)) != chain.block) return block;
  if (chain.txs.is_null()) return nullptr;
  for (const json& tx : chain.txs) block["transactions"].push_back(full ? tx : tx.value("hash", json()));
  if (full && chain.oversized) block["extraData"] = "0x" + std::string(net::HttpClient::max_reply_bytes, 'a');
  return block;
}

TEST(NonceSearch, FindsTheUserWithinItsBoundsOrSaysWhyNot) {
  const Chain far_back = used_in(kFarBack);
  const auto head = [&](const std::string& h) {
    Chain c = far_back;
    c.head = h;
    return c;
  };
  const auto counts = [&](Counts f) {
    Chain c = far_back;
    c.counts = std::move(f);
    return c;
  };
  const auto txs = [&](json t, bool oversized = false) {
    Chain c = far_back;
    c.txs = std::move(t);
    c.oversized = oversized;
    return c;
  };
  const json no_nonce = {{"from", kSenderLower}, {"to", kOther}, {"hash", kMine}};  // not as nodes write them
  const json ours_malformed = {{"hash", "0x" + std::string(64, 'A')}, {"from", 5}};
  // The sender's transaction is in the block where the count first passes the nonce, and counts fall above it.
  Chain falls_far_back = used_in(kFarBack - 1000);
  falls_far_back.counts = [](const uint256& b) -> std::optional<uint256> {
    return b >= kFarBack ? kNonce + 1 : b >= kFarBack - 1000 ? kNonce + 3 : kNonce;
  };
  NonceSearchLimits three_requests;
  three_requests.max_requests = 3;
  NonceSearchLimits no_time;
  no_time.budget = std::chrono::nanoseconds(1);  // over once the first request is on its way

  struct Case {
    const char* name;
    Chain chain;
    std::vector<std::string> ours;
    Kind kind;
    std::string hash;
    std::size_t most_requests;  // that the node may see
    NonceSearchLimits limits = {};
  };
  const Case cases[] = {
      {"far back on a long chain", far_back, {kMine}, Kind::found, kTheirs, 20},
      {"in the head's parent", used_in(kLongHead - 1), {}, Kind::found, kTheirs, 4},
      {"at block 1 of a long chain", used_in(1), {}, Kind::found, kTheirs, 20},
      {"a head beyond any chain", head("0x" + std::string(64, 'f')), {}, Kind::contradicts, "", 2},
      {"a head that is no quantity", head("0xno"), {}, Kind::contradicts, "", 2},
      {"the count at the head leaves the nonce free", counts(always(kNonce)), {}, Kind::contradicts, "", 2},
      {"counts past the nonce down to block 0", counts(always(kNonce + 1)), {}, Kind::contradicts, "", 20},
      {"a count that falls just below the head",
       counts([](const uint256& b) -> std::optional<uint256> {
         return b >= kLongHead - 3 ? kNonce + 1 : b >= kFarBack ? kNonce + 2 : kNonce;
       }),
       {}, Kind::contradicts, "", 20},
      {"a count that falls far back, above the block that holds it", falls_far_back, {}, Kind::contradicts, "", 20},
      {"no state of old blocks",
       counts([](const uint256& b) -> std::optional<uint256> {
         if (b + 128 < kLongHead) return std::nullopt;
         return b >= kFarBack ? kNonce + 1 : kNonce;
       }),
       {kMine}, Kind::unknowable, "", 20},
      {"the block does not hold it", txs(json::array({transfer(kSenderLower, kNonce - 1, kTheirs)})), {kMine},
       Kind::contradicts, "", 20},
      {"the block shows null", txs(nullptr), {kMine}, Kind::unknowable, "", 20},
      {"a transaction without a nonce", txs(json::array({no_nonce})), {}, Kind::unknowable, "", 20},
      {"ours among transactions without a nonce", txs(json::array({no_nonce})), {kMine}, Kind::found, kMine, 20},
      {"ours by its hash, the rest malformed", txs(json::array({ours_malformed, no_nonce})), {kMine}, Kind::found,
       kMine, 20},
      {"too large whole, ours among its hashes", txs(json::array({transfer(kSenderLower, kNonce, kMine)}), true),
       {"0x" + std::string(64, 'f'), kMine}, Kind::found, kMine, 20},
      {"too large whole, not ours", txs(far_back.txs, true), {kMine}, Kind::unknowable, "", 20},
      {"three requests at most", far_back, {kMine}, Kind::unknowable, "", 3, three_requests},
      {"no time left", far_back, {kMine}, Kind::unknowable, "", 1, no_time},
  };
  net::HttpClient http;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::JsonRpcStandIn node([&](const std::string& method, const json& params) {
      return answer(c.chain, method, params);
    });
    const eth::RpcClient w3(http, node.url());
    NonceUser user;
    EXPECT_NO_THROW(user = find_nonce_user(w3, kSender, kNonce, c.ours, c.limits));
    EXPECT_EQ(user.kind, c.kind);
    EXPECT_EQ(user.hash, c.hash);
    EXPECT_LE(node.requests(), c.most_requests);
  }
}

// A node that takes no batches and answers every request slowly: each call of a batch goes alone, and the sooner of
// the search's budget and its caller's deadline ends every one of them, also inside a batch of sixteen probes. Cut
// by its own budget the search proves nothing (unknowable); cut by its caller's deadline it ends its caller's reads.
TEST(NonceSearch, ASlowNodeThatTakesNoBatchesEndsTheSearchAtTheSoonerBound) {
  using std::chrono::milliseconds;
  NonceSearchLimits short_budget;
  short_budget.budget = milliseconds(1500);  // the first round of probes starts within it
  struct Case {
    const char* name;
    NonceSearchLimits limits;
    std::optional<milliseconds> callers_deadline;
    std::size_t most_requests;  // one starts every 400 ms at most
  };
  const Case cases[] = {
      {"its own budget", short_budget, std::nullopt, 4},
      {"the caller's deadline before its budget", {}, milliseconds(1000), 3},
  };
  net::HttpClient http;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::JsonRpcStandIn node([](const std::string& method, const json& params) {
      return answer(used_in(kFarBack), method, params);
    });
    node.refuse_batches();
    node.set_delay(milliseconds(400));
    const eth::RpcClient client(http, node.url());
    const eth::RpcClient w3 =
        c.callers_deadline ? client.until(std::chrono::steady_clock::now() + *c.callers_deadline) : client;
    if (c.callers_deadline) {
      EXPECT_THROW(find_nonce_user(w3, kSender, kNonce, {kMine}, c.limits), eth::DeadlinePassed);
    } else {
      NonceUser user;
      EXPECT_NO_THROW(user = find_nonce_user(w3, kSender, kNonce, {kMine}, c.limits));
      EXPECT_EQ(user.kind, Kind::unknowable);
    }
    EXPECT_LE(node.requests(), c.most_requests);
  }
}

// A node that cannot be reached while the head or the counts are read fails the search as it fails any read:
// the press fails, and a later one asks again.
TEST(NonceSearch, ANodeThatCannotBeReachedFailsTheSearch) {
  for (const std::string cut : {"eth_blockNumber", "eth_getTransactionCount"}) {
    SCOPED_TRACE(cut);
    test::JsonRpcStandIn node([&](const std::string& method, const json& params) {
      if (method == cut) throw test::JsonRpcCut{};
      return answer(used_in(kFarBack), method, params);
    });
    net::HttpClient http;
    const eth::RpcClient w3(http, node.url());
    EXPECT_THROW(find_nonce_user(w3, kSender, kNonce, {}), net::TransportError);
  }
}

}  // namespace
}  // namespace corvelle::engine
