// What the user was told of each transfer. An answer no screen showed (a log-out or a closed window while the
// node answered) is told at the next press before anything is signed; a transaction mined in place of the one
// the user was told went is reported; a transfer the chain forgot gives up its nonce and the user is told it
// never went; a refused replacement is never named as the transfer that may have gone; a journal write that
// fails after the node took the transfer still reports it sent; a log-out during a press lets nothing leave.
// Every test ends with the chain read past the node proxy.
#include <sys/resource.h>

#include <csignal>
#include <exception>
#include <optional>
#include <thread>

#include "chain/journal_fixture.h"

namespace corvelle::engine {
namespace {

class TransferToldTest : public JournalFixture {
 protected:
  TransferToldTest() { patient(*wallet); }

  // Held answers come when the test lets them go, never after a client's time-out.
  static void patient(Engine& e) { e.http_client().set_timeout(std::chrono::minutes(10)); }
  void restart() {
    wallet.reset();
    wallet = open();
    patient(*wallet);
  }
  // The raw bytes of the first transaction the journal holds.
  std::string first_raw() const { return journal_entries().at(0).attempts.at(0).raw; }
  uint256 nonce_of(const std::string& hash) { return eth::parse_quantity(tx(hash)["nonce"]); }

  const TransferIntent fifth_eth{receiver.address, "0.2", ""};
  const uint256 fifth = uint256("200000000000000000");
};

// The answer came while nobody could see it: after a log-out, or before the window closed and the program ended.
// The next press of that wallet tells it and signs nothing: the same transfer gets its hash (the sent page), a
// different one is told the earlier one went. Once told, the next press pays (two equal payments stay possible).
TEST_F(TransferToldTest, AnAnswerNobodySawIsToldAtTheNextPressThenTheNextPays) {
  const FeeEstimate quote = wallet->estimate_transfer(tenth_eth);
  struct Case {
    const char* name;
    bool restart;
    bool same;
  };
  const Case cases[] = {{"log-out, same transfer", false, true},
                        {"log-out, another transfer", false, false},
                        {"closed window, same transfer", true, true},
                        {"closed window, another transfer", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint256 mined_before = mined(), received_before = received();
    fault({{"match", "eth_sendRawTransaction"}, {"hold", true}, {"times", 1}});
    TransferResult unseen;
    std::thread pressing([&] { unseen = press(tenth_eth, quote, /*seen=*/false); });
    wait_for_held();
    if (!c.restart) wallet->end_wallet_entry();  // Log out while the answer is on its way
    devnet.clear(session.id);
    pressing.join();
    ASSERT_EQ(unseen.status, Status::sent);
    if (c.restart) {
      restart();  // the program waited for the answer, then ended
    } else {
      wallet->set_log_username("alice");
    }

    const TransferIntent next = c.same ? tenth_eth : fifth_eth;
    const int sends_before = sends();
    const TransferResult told = press(next, quote);
    EXPECT_EQ(told.status, c.same ? Status::sent : Status::earlier_sent);
    EXPECT_EQ(told.hash, unseen.hash);
    if (!c.same) {
      ASSERT_TRUE(told.earlier);
      EXPECT_TRUE(told.earlier->same_form(tenth_eth));
    }
    EXPECT_EQ(sends(), sends_before) << "the press that told it signed nothing";

    const TransferResult paid = press(next, quote);
    EXPECT_EQ(paid.status, Status::sent);
    EXPECT_NE(paid.hash, unseen.hash);
    EXPECT_EQ(sends(), sends_before + 1);
    EXPECT_EQ(mined(), mined_before + 2);
    EXPECT_EQ(received() - received_before, tenth + (c.same ? tenth : fifth));
  }
}

// The node answered the transfer's hash and then lost it (a pool that dropped it, a chain started afresh): none
// of its transactions is mined or pending and its nonce is free. It holds that nonce no more. A user who was told
// it went is told it never went, and nothing is signed by that press; one who never saw it is not told. The next
// press goes at that nonce, so the lost bytes can never be mined beside it.
TEST_F(TransferToldTest, ATransferTheChainForgotGivesUpItsNonce) {
  const FeeEstimate quote = wallet->estimate_transfer(tenth_eth);
  for (const bool seen : {true, false}) {
    SCOPED_TRACE(seen ? "the user saw it sent" : "nobody saw its answer");
    const uint256 mined_before = mined(), received_before = received();
    fault({{"match", "eth_sendRawTransaction"},
           {"rpc_answer", {{"eth_sendRawTransaction", "0x" + std::string(64, 'e')}}},
           {"times", 1}});
    ASSERT_EQ(press(tenth_eth, quote, seen).status, Status::sent);
    if (!seen) {
      wallet->end_wallet_entry();
      wallet->set_log_username("alice");
    }
    const std::string lost = first_raw();
    const int sends_before = sends();
    if (seen) {
      const TransferResult told = press(fifth_eth, quote);
      EXPECT_EQ(told.status, Status::never_went);
      ASSERT_TRUE(told.earlier);
      EXPECT_TRUE(told.earlier->same_form(tenth_eth));
      EXPECT_EQ(sends(), sends_before);
    }
    const TransferResult r = press(fifth_eth, quote);
    ASSERT_EQ(r.status, Status::sent);
    EXPECT_EQ(nonce_of(r.hash), mined_before) << "the forgotten transfer's nonce";
    EXPECT_EQ(sends(), sends_before + 1);
    EXPECT_THROW(direct.call("eth_sendRawTransaction", {lost}), eth::RpcError) << "the lost bytes can never go";
    EXPECT_EQ(mined(), mined_before + 1);
    EXPECT_EQ(received() - received_before, fifth);
  }
}

// A transfer of unknown outcome was replaced at its nonce by another press, which the node answered and the user
// was told went; then the earlier transaction is mined there instead. The next press says which one went and
// signs nothing; the one after it pays.
TEST_F(TransferToldTest, ATransactionMinedInPlaceOfTheOneReportedIsReported) {
  const FeeEstimate quote = wallet->estimate_transfer(tenth_eth);
  fault({{"match", "eth_sendRawTransaction"}, {"outage", true}});
  ASSERT_EQ(press(tenth_eth, quote).status, Status::unknown);
  devnet.clear(session.id);
  const std::string earlier = first_raw();
  fault({{"match", "eth_sendRawTransaction"},
         {"rpc_answer", {{"eth_sendRawTransaction", "0x" + std::string(64, 'e')}}},
         {"times", 1}});
  ASSERT_EQ(press(fifth_eth, quote).status, Status::sent);
  direct.call("eth_sendRawTransaction", {earlier});  // the earlier bytes reach the chain after all
  ASSERT_EQ(mined(), 1);

  const int sends_before = sends();
  const TransferResult told = press(fifth_eth, quote);
  EXPECT_EQ(told.status, Status::went_instead);
  ASSERT_TRUE(told.earlier && told.told_went);
  EXPECT_TRUE(told.earlier->same_form(tenth_eth));
  EXPECT_TRUE(told.told_went->same_form(fifth_eth));
  EXPECT_EQ(nonce_of(told.hash), 0);
  EXPECT_EQ(sends(), sends_before);

  const TransferResult r = press(fifth_eth, quote);
  EXPECT_EQ(r.status, Status::sent);
  EXPECT_EQ(nonce_of(r.hash), 1);
  EXPECT_EQ(mined(), 2);
  EXPECT_EQ(received(), tenth + fifth);
}

// A transfer of unknown outcome that was mined, hidden from the press after it by lagging reads: that press
// replaces it at its nonce and the node refuses the replacement. Read again (the count has caught up, the look-ups
// still lag), the nonce is used while no hash is known: the transfer that may have gone is the earlier one, never
// the refused replacement.
TEST_F(TransferToldTest, ARefusedReplacementIsNeverNamedAsTheOneThatMayHaveGone) {
  const FeeEstimate quote = wallet->estimate_transfer(tenth_eth);
  mined_unknown(tenth_eth, quote);
  const json null_lookups = {{"eth_getTransactionByHash", nullptr}};
  fault({{"match", "eth_getTransactionByHash"}, {"rpc_result", null_lookups}, {"count_lag", 1}, {"times", 1}});
  fault({{"match", "eth_getTransactionByHash"}, {"rpc_result", null_lookups}});
  const TransferResult r = press(fifth_eth, quote);
  EXPECT_EQ(r.status, Status::may_have_been_sent);
  ASSERT_TRUE(r.earlier);
  EXPECT_TRUE(r.earlier->same_form(tenth_eth));
  EXPECT_EQ(mined(), 1);
  EXPECT_EQ(received(), tenth);
}

// The node took the transfer, and the journal write after its answer fails (no room for a longer file): the press
// still reports it sent. The journal keeps it as one of unknown outcome; since the user saw it sent, the next press
// of the same transfer is a second payment.
TEST_F(TransferToldTest, AJournalWriteThatFailsAfterTheAnswerStillReportsSent) {
  const FeeEstimate quote = wallet->estimate_transfer(tenth_eth);
  std::signal(SIGXFSZ, SIG_IGN);
  fault({{"match", "eth_sendRawTransaction"}, {"hold", true}, {"times", 1}});
  std::optional<TransferResult> r;
  std::thread pressing([&] {
    try {
      r = press(tenth_eth, quote);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  });
  wait_for_held();
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const rlimit full{static_cast<rlim_t>(fs::file_size(journal())), before.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
  devnet.clear(session.id);
  pressing.join();
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, Status::sent);
  EXPECT_EQ(journal_entries().at(0).acknowledged, "") << "the write after the answer did fail";

  const TransferResult again = press(tenth_eth, quote);
  EXPECT_EQ(again.status, Status::sent);
  EXPECT_NE(again.hash, r->hash);
  EXPECT_EQ(mined(), 2);
  EXPECT_EQ(received(), tenth * 2);
}

// A log-out while a press reads the node: the press signs and sends nothing, and leaves nothing in the journal.
TEST_F(TransferToldTest, ALogOutDuringAPressLetsNothingLeave) {
  const FeeEstimate quote = wallet->estimate_transfer(tenth_eth);
  fault({{"match", "eth_gasPrice"}, {"hold", true}, {"times", 1}});
  std::exception_ptr failure;
  std::thread pressing([&] {
    try {
      press(tenth_eth, quote);
    } catch (...) {
      failure = std::current_exception();
    }
  });
  wait_for_held("eth_gasPrice");
  wallet->end_wallet_entry();
  devnet.clear(session.id);
  pressing.join();
  EXPECT_TRUE(failure);
  EXPECT_EQ(sends(), 0);
  EXPECT_TRUE(!fs::exists(journal()) || journal_entries().empty());
  EXPECT_EQ(mined(), 0);
}

}  // namespace
}  // namespace corvelle::engine
