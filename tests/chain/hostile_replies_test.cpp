// Hostile answers from outside (nesting 300,000 deep, wrong types, numbers too large, nulls) at every read a press of
// Send makes and at a wallet entry's reads. A tree nested that deep, copied by recursion, overflows the stack: the
// program must live, each press end with a clear outcome, and nothing be signed where the answer came before
// signing. The node is a stand-in in front of the session's node proxy: every call goes on to the chain except the
// ones the test answers itself.
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "chain/journal_fixture.h"
#include "engine/ascii_lower.h"
#include "engine/token_lists.h"
#include "support/json_rpc_stand_in.h"
#include "support/nested_json.h"

namespace corvelle::engine {
namespace {

// Which calls a hostile answer takes.
using Picks = std::function<bool(const std::string& method, const json& params)>;

// A node in front of `proxy_url`: every call goes on to it, except the calls a hostile answer picks, answered with
// its members (a call passed on first still reaches the node).
class NodeInFront {
 public:
  explicit NodeInFront(const std::string& proxy_url) : proxy_(http_, proxy_url) {}

  void answer(Picks picks, std::string members, bool passed_on = false) {
    std::lock_guard guard(lock_);
    answers_.push_back({std::move(picks), std::move(members), passed_on});
  }
  std::string url() const { return node_.url(); }

 private:
  struct Hostile {
    Picks picks;
    std::string members;
    bool passed_on;
  };

  json call(const std::string& method, const json& params) {
    std::optional<Hostile> hostile;
    {
      std::lock_guard guard(lock_);
      for (const Hostile& h : answers_) {
        if (h.picks(method, params)) {
          hostile = h;
          break;
        }
      }
    }
    try {
      if (!hostile) return proxy_.call(method, params);
      if (hostile->passed_on) (void)proxy_.call(method, params);
    } catch (const eth::RpcError& e) {
      if (!hostile) throw test::JsonRpcErrorAnswer{e.code(), e.message()};
    } catch (const std::exception&) {
      throw test::JsonRpcCut{};
    }
    throw test::JsonRpcRawAnswer{hostile->members};
  }

  net::HttpClient http_;
  eth::RpcClient proxy_;
  std::mutex lock_;
  std::vector<Hostile> answers_;
  test::JsonRpcStandIn node_{[this](const std::string& method, const json& params) { return call(method, params); }};
};

Picks method_is(std::string method) {
  return [method](const std::string& m, const json&) { return m == method; };
}
// A call of `method` whose parameter `at` is the block `tag` ("": a block by its number, other than block 0).
Picks block_read(std::string method, std::string tag, int at) {
  return [method, tag, at](const std::string& m, const json& params) {
    if (m != method || !params.is_array() || params.size() <= static_cast<std::size_t>(at)) return false;
    const json& p = params[static_cast<std::size_t>(at)];
    if (!p.is_string()) return false;
    const std::string& s = p.get_ref<const std::string&>();
    if (!tag.empty()) return s == tag;
    return s != "latest" && s != "pending" && s != "0x0";
  };
}

// What the sender's journal holds when the press comes.
enum class Before {
  nothing,
  sent,           // a transfer sent and shown, mined since: the press reads its look-up and the mined count
  mined_unknown,  // a transfer mined while nothing came back, whose hashes the node no longer knows: the press
                  // searches for the block that used its nonce
};

// How a press ends: its status, or none when it fails (throws) as at a node that gave no answer; and whether a
// transaction reached the node during it.
struct Outcome {
  std::optional<Status> status;
  bool sends;
};
const Outcome kFails{std::nullopt, false};
const Outcome kSent{Status::sent, true};

struct Read {
  const char* name;
  Before before;
  Picks picks;
  Outcome nested;     // a reply nested too deeply: as one that is not JSON there
  Outcome otherwise;  // a result of a wrong type, too large or null
  bool passed_on = false;
};
void PrintTo(const Read& r, std::ostream* out) { *out << r.name; }

struct Answer {
  const char* name;
  std::string members;
  bool nested = false;
};
void PrintTo(const Answer& a, std::ostream* out) { *out << a.name; }

const Read kReads[] = {
    // The head only dates the entry the press signs: an unreadable one leaves it undated. A batch reply that is
    // not JSON fails the whole read.
    {"head", Before::nothing, block_read("eth_getBlockByNumber", "latest", 0), kFails, kSent},
    // A node that cannot show its block 0 gets the entries of every chain.
    {"block_0", Before::nothing, block_read("eth_getBlockByNumber", "0x0", 0), kSent, kSent},
    {"pending_count", Before::nothing, block_read("eth_getTransactionCount", "pending", 1), kFails, kFails},
    {"gas_price", Before::nothing, method_is("eth_gasPrice"), kFails, kFails},
    {"mined_count", Before::sent, block_read("eth_getTransactionCount", "latest", 1), kFails, kFails},
    // A look-up that shows nothing readable: the earlier transfer is found in the block that used its nonce.
    {"lookup", Before::sent, method_is("eth_getTransactionByHash"), kFails, kSent},
    {"search_head", Before::mined_unknown, method_is("eth_blockNumber"), {Status::node_behind, false},
     {Status::node_behind, false}},
    {"search_counts", Before::mined_unknown, block_read("eth_getTransactionCount", "", 1),
     {Status::node_behind, false}, {Status::node_behind, false}},
    {"search_block", Before::mined_unknown, block_read("eth_getBlockByNumber", "", 0),
     {Status::may_have_been_sent, false}, {Status::may_have_been_sent, false}},
    // The node took the bytes: the look-up after an answer that says nothing finds them.
    {"send", Before::nothing, method_is("eth_sendRawTransaction"), kSent, kSent, /*passed_on=*/true},
};

const Answer kAnswers[] = {
    {"nested_300000_deep", R"("result":)" + test::nested_lists(), true},
    {"wrong_types",
     R"("result":{"hash":7,"number":[],"nonce":{},"from":true,"blockNumber":[1],"transactions":"x","gasLimit":null})"},
    {"number_too_large", R"("result":"0x1)" + std::string(64, '0') + "\""},
    {"null", R"("result":null)"},
};

class HostileNodeAtAPress : public JournalFixture, public ::testing::WithParamInterface<std::tuple<Read, Answer>> {};

TEST_P(HostileNodeAtAPress, EndsWithAnOutcomeAndSignsNothingBeforeIt) {
  const auto& [read, answer] = GetParam();
  const FeeEstimate quote = wallet->estimate_transfer(tenth_eth);
  NodeInFront node(session.settings.api_key);
  if (read.before == Before::sent) {
    ASSERT_EQ(press(tenth_eth, quote).status, Status::sent);
    wallet->record_shown();  // the journal knows the user saw it went
  } else if (read.before == Before::mined_unknown) {
    mined_unknown(tenth_eth, quote);
    node.answer(method_is("eth_getTransactionByHash"), R"("result":null)");
  }
  Settings settings = session.settings;
  settings.api_key = node.url();
  Engine engine(settings, folder.path());
  engine.set_log_username("alice");
  node.answer(read.picks, answer.members, read.passed_on);
  const int sends_before = sends();

  std::optional<Status> status;
  std::string failure;
  try {
    status = press(engine, tenth_eth, quote).status;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  const Outcome& expected = answer.nested ? read.nested : read.otherwise;
  EXPECT_EQ(status, expected.status) << failure;
  EXPECT_EQ(sends() - sends_before, expected.sends ? 1 : 0);
}

std::string case_name(const ::testing::TestParamInfo<std::tuple<Read, Answer>>& c) {
  return std::string(std::get<0>(c.param).name) + "_" + std::get<1>(c.param).name;
}
INSTANTIATE_TEST_SUITE_P(EveryRead, HostileNodeAtAPress,
                         ::testing::Combine(::testing::ValuesIn(kReads), ::testing::ValuesIn(kAnswers)), case_name);

// A wallet entry whose services answer with lists nested 300,000 deep (the node as every result; the price service
// and the explorer beside what they would say): the program lives and takes nothing they said. The node counts as
// one that cannot be reached, every price is N/A, and the history holds no rows.
TEST(HostileServicesAtAWalletEntry, NothingNestedTooDeeplyIsTaken) {
  Devnet& devnet = Devnet::instance();
  const Devnet::Session session = devnet.new_session();
  const Devnet::Account account = devnet.new_account();
  NodeInFront node(session.settings.api_key);
  node.answer([](const std::string&, const json&) { return true; }, R"("result":)" + test::nested_lists());
  const std::string nested_beside = R"(,"x":)" + test::nested_lists() + "}";
  std::string prices = R"({"ethereum":{"usd":1})";
  for (const std::string& contract : priced_tokens) prices += R"(,")" + contract + R"(":{"usd":1})";
  const std::string row = R"({"timeStamp":"1700000000","from":")" + ascii_lower(account.address) +
                          R"(","to":"0x0000000000000000000000000000000000000001","value":"1","functionName":""})";
  devnet.add_fault({{"session", session.id}, {"service", "price"}, {"body", prices + nested_beside}});
  devnet.add_fault({{"session", session.id}, {"service", "explorer"},
                    {"body", R"({"status":"1","message":"OK","result":[)" + row + "]" + nested_beside}});
  Settings settings = session.settings;
  settings.api_key = node.url();
  test::SignedInEngine engine(settings, account);

  engine->start_prices();
  testing::internal::CaptureStdout();  // the explorer's refusals
  const WalletEntryReads reads = engine->read_wallet_entry("alice", true);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(reads.connected, false);
  EXPECT_FALSE(reads.chain_id.ok());
  EXPECT_FALSE(reads.ether.ok());
  ASSERT_TRUE(reads.tokens.ok());
  for (const TokenBalance& b : reads.tokens.get()) EXPECT_FALSE(b.read);
  ASSERT_TRUE(reads.history.ok());
  EXPECT_TRUE(reads.history.get().empty());
  EXPECT_EQ(engine->get_price_eth_before(), Price::not_available());
  for (const Price& p : engine->get_prices_before()) EXPECT_EQ(p, Price::not_available());
  devnet.clear(session.id);
}

}  // namespace
}  // namespace corvelle::engine
