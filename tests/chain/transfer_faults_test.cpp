// Transfers against a node that misbehaves between the estimate and the send (the devnet proxy's faults):
// a gas price that rose signs nothing; a lost or late reply, and a node gone during the send, never make a
// second transfer, whatever presses follow. Each press here is what a transfer form does on Send; what an earlier
// press left unsettled is the engine's to settle (its journal).
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "engine/engine.h"
#include "eth/rpc_client.h"
#include "support/devnet_client.h"

namespace corvelle::engine {
namespace {

using eth::uint256;
using nlohmann::json;
using test::Devnet;

class TransferFaults : public ::testing::Test {
 protected:
  TransferFaults() : direct(http, devnet.env("NODE_URL")) {
    // Short, so that a reply held past it does not slow the test.
    engine().http_client().set_timeout(std::chrono::milliseconds(1500));
  }
  ~TransferFaults() override { devnet.clear(session.id); }

  Engine& engine() { return *wallet; }

  // One press of Send: a result, or the failure raised before anything could reach the node.
  std::optional<TransferResult> press(TransferIntent intent, const FeeEstimate& quote) {
    try {
      intent.entry = engine().current_entry();
      TransferResult r = engine().transfer(intent, quote);
      engine().outcome_shown(r);  // as the form that pressed shows it
      if (r.status == TransferResult::Status::sent) ++sent_pages;
      return r;
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }

  void fault(json f) {
    f["session"] = session.id;
    f["service"] = "node";
    devnet.add_fault(f);
  }

  // Transactions the sender has had mined (its nonce), and what the receiver got, read past the proxy.
  uint256 mined_from_sender() {
    return eth::parse_quantity(direct.call("eth_getTransactionCount", {sender.address, "latest"}));
  }
  uint256 received() { return balance(receiver) - start; }
  uint256 balance(const Devnet::Account& a) { return uint256(devnet.balances(a.address)["eth_wei"].get<std::string>()); }
  int sends_seen() {
    int n = 0;
    for (const json& e : devnet.log(session.id, "node")) {
      if (e.value("rpc_method", "") == "eth_sendRawTransaction") ++n;
    }
    return n;
  }

  Devnet& devnet = Devnet::instance();
  Devnet::Session session = devnet.new_session();
  Devnet::Account sender = devnet.new_account();
  Devnet::Account receiver = devnet.new_account();
  test::SignedInEngine wallet{session.settings, sender};
  const uint256 start = balance(receiver);
  net::HttpClient http;
  eth::RpcClient direct;
  int sent_pages = 0;
  const uint256 tenth = uint256("100000000000000000");
};

TEST_F(TransferFaults, AGasPriceThatRoseSignsNothingAndTheNewFeeIsShown) {
  const TransferIntent intent{receiver.address, "0.1", ""};
  const FeeEstimate shown = engine().estimate_transfer(intent);
  ASSERT_TRUE(shown.ok);
  const uint256 risen = shown.gas_price * 10 + 1;
  fault({{"match", "eth_gasPrice"}, {"gas_price", eth::to_quantity(risen)}});

  const auto r = press(intent, shown);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, TransferResult::Status::price_rose);
  EXPECT_EQ(r->gas_price_now, risen);
  EXPECT_EQ(sends_seen(), 0) << "nothing signed above the fee shown";

  // The form estimates again: the new fee is the one shown, and the next press pays at most that.
  const FeeEstimate renewed = engine().estimate_transfer(intent);
  EXPECT_EQ(renewed.gas_price, risen);
  EXPECT_GT(renewed.fee_wei, shown.fee_wei);
  const auto again = press(intent, renewed);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, TransferResult::Status::sent);
  const json tx = direct.call("eth_getTransactionByHash", {again->hash});
  EXPECT_EQ(eth::parse_quantity(tx["gasPrice"]), risen);
  EXPECT_EQ(eth::parse_quantity(tx["gas"]), uint256(renewed.gas));
  EXPECT_EQ(received(), tenth);

  // A price beyond any sane bound is no fee at all.
  devnet.clear(session.id);
  fault({{"match", "eth_gasPrice"}, {"gas_price", eth::to_quantity(kMaxGasPrice + 1)}});
  EXPECT_THROW(engine().estimate_transfer(intent), eth::RpcReplyError);
}

TEST_F(TransferFaults, ALostOrLateReplyMakesOneTransferWhateverFollows) {
  const TransferIntent intent{receiver.address, "0.1", ""};
  const FeeEstimate quote = engine().estimate_transfer(intent);
  // The node takes the transaction, its reply is lost; and the node cannot be asked about it twice.
  fault({{"match", "eth_sendRawTransaction"}, {"drop_reply", true}, {"times", 1}});
  fault({{"match", "eth_getTransactionByHash"}, {"reset", true}, {"times", 1}});
  // Presses until the sent page shows (a form that shows it is empty: nothing more can be pressed).
  int presses = 0;
  while (sent_pages == 0 && presses < 5) {
    press(intent, quote);
    ++presses;
  }
  // libcurl may send the same request again on a new connection, and the node's "already known" then tells at
  // once; else the second press finds the first one's transaction.
  EXPECT_LE(presses, 2);
  EXPECT_EQ(sent_pages, 1);
  EXPECT_EQ(mined_from_sender(), 1);
  EXPECT_EQ(received(), tenth);

  // A reply slower than the time-out: the transaction is found by its hash.
  devnet.clear(session.id);
  fault({{"match", "eth_sendRawTransaction"}, {"delay_ms", 4000}, {"times", 1}});
  const auto late = press(intent, quote);
  ASSERT_TRUE(late);
  EXPECT_EQ(late->status, TransferResult::Status::sent);
  EXPECT_EQ(sent_pages, 2);
  EXPECT_EQ(mined_from_sender(), 2);
  EXPECT_EQ(received(), tenth * 2);
}

TEST_F(TransferFaults, ANodeGoneDuringTheSendThenBackMakesOneTransfer) {
  const TransferIntent intent{receiver.address, "0.1", ""};
  const FeeEstimate quote = engine().estimate_transfer(intent);
  struct Case {
    const char* name;
    bool reached_node;      // the transaction got there before the node went
    const char* amount_after;  // the amount of the press once the node is back
    uint256 landed;          // what the receiver gets
    TransferResult::Status told;  // what that press is told
  };
  using S = TransferResult::Status;
  const Case cases[] = {
      {"never reached it, same form", false, "0.1", tenth, S::sent},
      {"reached it, same form", true, "0.1", tenth, S::sent},
      {"never reached it, form changed", false, "0.2", tenth * 2, S::sent},
      // The earlier amount went, and the user is told so: never the sent page for what did not go.
      {"reached it, form changed", true, "0.2", tenth, S::earlier_sent},
  };
  uint256 before = received(), mined = mined_from_sender();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    devnet.clear(session.id);
    json f = {{"match", "eth_sendRawTransaction"}, {"outage", true}, {"times", 1}};
    if (c.reached_node) f["drop_reply"] = true;
    fault(f);
    const int pages = sent_pages;
    for (int i = 0; i < 3; ++i) {
      const auto r = press(intent, quote);
      EXPECT_TRUE(!r || r->status == TransferResult::Status::unknown);
    }
    devnet.clear(session.id);
    const TransferIntent after{receiver.address, c.amount_after, ""};
    const auto r = press(after, engine().estimate_transfer(after));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.told);
    EXPECT_EQ(sent_pages, pages + (c.told == S::sent ? 1 : 0));
    EXPECT_EQ(mined_from_sender(), mined + 1) << "exactly one transfer";
    EXPECT_EQ(received() - before, c.landed);
    before = received();
    mined = mined_from_sender();
  }
}

}  // namespace
}  // namespace corvelle::engine
