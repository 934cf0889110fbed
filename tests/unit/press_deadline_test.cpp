// One deadline over a whole press of Send, against a stand-in node: a node too slow to answer the press's reads in
// its time (every request slow, no batches taken, so that each call of a batch goes alone) ends the press after a
// few requests with "try again", and so does a press whose reads leave less than the broadcast's reserve. Either
// way nothing is signed, nothing reaches eth_sendRawTransaction and the journal holds nothing new.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "support/json_rpc_stand_in.h"
#include "support/paths.h"
#include "support/store_files.h"
#include "support/store_sample.h"

namespace corvelle::engine {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;
using Status = TransferResult::Status;

// A chain on which the wallet has sent nothing yet: block 0, a head, a gas price of 1 wei, counts of 0.
json fresh_chain(const std::string& method, const json& params, std::atomic<int>& sends) {
  if (method == "eth_getBlockByNumber") {
    const bool genesis = params.at(0) == "0x0";
    return {{"number", genesis ? "0x0" : "0x10"}, {"hash", "0x" + std::string(64, genesis ? 'a' : 'b')},
            {"transactions", json::array()}};
  }
  if (method == "eth_gasPrice") return "0x1";
  if (method == "eth_getTransactionCount") return "0x0";
  if (method == "eth_getTransactionByHash") return nullptr;
  if (method == "eth_sendRawTransaction") {
    ++sends;
    return "0x" + std::string(64, 'c');
  }
  throw test::JsonRpcErrorAnswer{-32601, "method not found"};
}

TEST(PressDeadline, ANodeTooSlowForThePressGetsTryAgainAndNothingIsSigned) {
  struct Case {
    const char* name;
    milliseconds reply_delay;
    bool takes_batches;
    PressLimits limits;
    std::size_t most_requests;  // that the node may see
  };
  const Case cases[] = {
      // Block 0, the refused batch and three single reads take 2 s; each request starts within the second.
      {"every request slow, no batches taken", milliseconds(400), false, {milliseconds(1000), milliseconds(100)}, 3},
      // The reads come back at once, but less than the reserve is left once they have.
      {"the reads leave less than the reserve", milliseconds(0), true, {milliseconds(60000), milliseconds(60000)}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> sends = 0;
    test::JsonRpcStandIn node([&](const std::string& method, const json& params) {
      return fresh_chain(method, params, sends);
    });
    node.set_delay(c.reply_delay);
    if (!c.takes_batches) node.refuse_batches();
    test::TempDir folder;
    Settings settings = test::offline_settings();
    settings.api_key = node.url();
    Engine wallet(settings, folder.path());
    wallet.save_user_data(test::users({{"fox", test::kFox}}));
    wallet.set_log_username("fox");
    wallet.set_press_limits(c.limits);

    const TransferIntent intent{"0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed", "0.001", "", wallet.current_entry()};
    const TransferResult r = wallet.transfer(intent, FeeEstimate{true, 21000, 21000, 1});
    EXPECT_EQ(r.status, Status::timed_out);
    EXPECT_FALSE(r.shown) << "nothing for the journal to learn";
    EXPECT_EQ(sends, 0);
    EXPECT_LE(node.requests(), c.most_requests);
    const std::filesystem::path journal = folder.path() / std::string(transfer_journal_path);
    if (std::filesystem::exists(journal)) {
      EXPECT_TRUE(journal_from_json(wallet.decrypt_data(test::read_text(journal)).view()).empty());
    }
  }
}

}  // namespace
}  // namespace corvelle::engine
