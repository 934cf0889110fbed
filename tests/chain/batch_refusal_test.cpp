// A node that takes no JSON-RPC batches: token balances, whose first read batches balance and
// decimals, are still read (one call at a time), however the node refuses.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "support/devnet_client.h"

namespace corvelle::engine {
namespace {

using nlohmann::json;
using test::Devnet;

TEST(BatchRefusal, TokenBalancesAreReadOneCallAtATime) {
  Devnet& devnet = Devnet::instance();
  const Devnet::Account account = devnet.new_account();
  for (const char* how : {"error", "list", "status"}) {
    SCOPED_TRACE(how);
    const Devnet::Session session = devnet.new_session();
    devnet.refuse_batches(session.id, how);
    test::SignedInEngine engine(session.settings, account);

    for (int round = 0; round < 2; ++round) {  // the first read learns the decimals, the second has them
      SCOPED_TRACE(round);
      const Balances b = engine->get_balances_tokens_eth();
      ASSERT_EQ(b.tokens.size(), balance_tokens.size());
      for (size_t i = 0; i < b.tokens.size(); ++i) {
        SCOPED_TRACE(balance_tokens[i]);
        EXPECT_TRUE(b.tokens[i].read);
        EXPECT_EQ(b.tokens[i].whole(), 1000.0);
      }
    }
    // The node did see a batch (and refused it); the balances came from single calls.
    int batches = 0;
    for (const json& e : devnet.log(session.id, "node")) {
      if (e["rpc_method"].get<std::string>().find(',') != std::string::npos) ++batches;
    }
    EXPECT_GE(batches, 1);
    devnet.clear(session.id);
  }
}

}  // namespace
}  // namespace corvelle::engine
