// A press that must learn who used a nonce, from a node whose answers cannot be true: the search for the block
// that used it ends within its bounds, the press says to try again and signs nothing, and the journal is free for
// the next press at once. Every test ends with the chain read past the node proxy.
#include "chain/journal_fixture.h"

namespace corvelle::engine {
namespace {

using NonceSearchPressTest = JournalFixture;

// A transfer mined while the press learnt nothing of it; at the next press the node knows none of its hashes
// (look-ups answer null) while its nonce is used, and the node's head lies beyond any chain. That press returns
// "try again" after a handful of requests and signs nothing. Another program on the same folder presses right
// after (the journal is not held) and is told the same; once the node answers truly, its press finds the
// transfer mined and signs nothing either.
TEST_F(NonceSearchPressTest, AHeadBeyondAnyChainEndsTheSearchAndThePressSaysTryAgain) {
  const FeeEstimate quote = wallet->estimate_transfer(tenth_eth);
  mined_unknown(tenth_eth, quote);
  const std::string went = journal_entries().at(0).attempts.at(0).hash;
  ASSERT_TRUE(tx(went).is_object()) << "mined, known to the chain";
  const auto lying_node = [&] {
    fault({{"match", "eth_getTransactionByHash"}, {"rpc_result", {{"eth_getTransactionByHash", nullptr}}}});
    fault({{"match", "eth_blockNumber"}, {"rpc_answer", {{"eth_blockNumber", "0x" + std::string(64, 'f')}}}});
  };
  const auto node_requests = [&] { return devnet.log(session.id, "node").size(); };
  const int sends_before = sends();

  lying_node();
  auto other = open();
  for (Engine* e : {wallet.get(), other.get()}) {
    SCOPED_TRACE(e == wallet.get() ? "the press that met the lie" : "another program, right after");
    const std::size_t requests_before = node_requests();
    const int heads_before = devnet.node_calls(session.id, "eth_blockNumber");
    EXPECT_EQ(press(*e, tenth_eth, quote).status, Status::node_behind);
    EXPECT_GT(devnet.node_calls(session.id, "eth_blockNumber"), heads_before) << "the search asked for the head";
    EXPECT_LT(node_requests() - requests_before, 40u);
    EXPECT_EQ(sends(), sends_before) << "nothing signed";
  }

  devnet.clear(session.id);
  const TransferResult r = press(*other, tenth_eth, quote);
  EXPECT_EQ(r.status, Status::sent);
  EXPECT_EQ(r.hash, went);
  EXPECT_EQ(sends(), sends_before);
  EXPECT_EQ(mined(), 1);
  EXPECT_EQ(received(), tenth);
}

}  // namespace
}  // namespace corvelle::engine
