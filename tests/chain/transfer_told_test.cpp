// What the user was told of each transfer. An answer no screen showed (a log-out or a closed window while the
// node answered) is told at the next press before anything is signed; a transaction mined in place of the one
// the user was told went is reported; a sent transfer the node lost goes again with its own bytes (a refusal of
// them names that transfer); one whose nonce another transaction used is told it never went; a node behind the
// chain gets "try again", never an outcome; what a form showed survives a failed press and an exit while the
// journal is held; a refused replacement is never named as the transfer that may have gone; a journal write that
// fails after the node took the transfer still reports it sent; a log-out during a press lets nothing leave.
// Every test ends with the chain read past the node proxy.
#include <sys/resource.h>

#include <csignal>
#include <exception>
#include <optional>
#include <thread>

#include "chain/journal_fixture.h"
#include "crypto/secret.h"
#include "eth/account.h"
#include "eth/address.h"
#include "eth/hex.h"
#include "eth/transaction.h"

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
  // The raw bytes of the newest transaction the journal holds.
  std::string newest_raw() const { return journal_entries().back().attempts.back().raw; }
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

// The node answered the transfer's hash and then lost it (a pool that dropped it, a backend that never had it):
// none of its transactions is mined or pending and its nonce is free. That proves nothing (any node that kept its
// bytes may still broadcast them), so it stays sent: the next press broadcasts its own bytes again and signs
// nothing in its place. A user who saw it sent gets the new transfer after it; one who never saw it is told it
// is on its way, and the press after pays. The lost bytes can never go twice.
TEST_F(TransferToldTest, ASentTransferTheNodeLostGoesAgainWithItsOwnBytes) {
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
    const std::string lost = newest_raw();
    ASSERT_EQ(mined(), mined_before) << "the node never had it";
    const int sends_before = sends();
    TransferResult r = press(fifth_eth, quote);
    if (!seen) {
      // Its bytes went again just now: on their way, and the user is told so before anything else moves.
      EXPECT_EQ(r.status, Status::earlier_pending);
      ASSERT_TRUE(r.earlier);
      EXPECT_TRUE(r.earlier->same_form(tenth_eth));
      EXPECT_EQ(sends(), sends_before + 1) << "its own bytes again, nothing signed";
      r = press(fifth_eth, quote);
    }
    ASSERT_EQ(r.status, Status::sent);
    EXPECT_EQ(nonce_of(r.hash), mined_before + 1) << "after the lost transfer, never in its place";
    EXPECT_EQ(sends(), sends_before + 2);
    EXPECT_THROW(direct.call("eth_sendRawTransaction", {lost}), eth::RpcError) << "the lost bytes go once";
    EXPECT_EQ(mined(), mined_before + 2);
    EXPECT_EQ(received() - received_before, tenth + fifth);
  }
}

// The node refuses for good the bytes of a lost transfer as they go again (funds spent meanwhile, say): the press
// names that transfer and its reason, never the one pressed, which was not signed. Once they can go, the next
// press sends them and pays after them.
TEST_F(TransferToldTest, ARefusedResendNamesItsOwnTransferNotThePressedOne) {
  const FeeEstimate quote = wallet->estimate_transfer(tenth_eth);
  const uint256 mined_before = mined(), received_before = received();
  fault({{"match", "eth_sendRawTransaction"},
         {"rpc_answer", {{"eth_sendRawTransaction", "0x" + std::string(64, 'e')}}},
         {"times", 1}});
  ASSERT_EQ(press(tenth_eth, quote).status, Status::sent);
  fault({{"match", "eth_sendRawTransaction"},
         {"rpc_error",
          {{"eth_sendRawTransaction", {{"code", -32000}, {"message", "insufficient funds for gas * price + value"}}}}},
         {"times", 1}});
  const TransferResult refused = press(fifth_eth, quote);
  EXPECT_EQ(refused.status, Status::not_sent);
  EXPECT_EQ(refused.reason, "insufficient funds");
  ASSERT_TRUE(refused.earlier) << "the refused bytes are named";
  EXPECT_TRUE(refused.earlier->same_form(tenth_eth));
  ASSERT_EQ(journal_entries().size(), 1u);
  EXPECT_EQ(journal_entries().at(0).attempts.size(), 1u) << "nothing signed for the pressed transfer";

  const TransferResult paid = press(fifth_eth, quote);
  ASSERT_EQ(paid.status, Status::sent);
  EXPECT_EQ(nonce_of(paid.hash), mined_before + 1);
  EXPECT_EQ(mined(), mined_before + 2);
  EXPECT_EQ(received() - received_before, tenth + fifth);
}

// A transfer shown sent that never reached the chain (a node that answered its hash and lost it, a backend behind
// the chain that took bytes at a nonce already used), and another transaction of the same key, sent from
// elsewhere, is mined at its nonce. The next press tells the user it never went and signs nothing; the press after
// pays after it. Its bytes can never go.
TEST_F(TransferToldTest, ATransferWhoseNonceAnotherTransactionUsedIsToldItNeverWent) {
  const FeeEstimate quote = wallet->estimate_transfer(tenth_eth);
  const uint256 mined_before = mined();
  fault({{"match", "eth_sendRawTransaction"},
         {"rpc_answer", {{"eth_sendRawTransaction", "0x" + std::string(64, 'e')}}},
         {"times", 1}});
  ASSERT_EQ(press(tenth_eth, quote).status, Status::sent);
  const std::string never = newest_raw();

  // The same key from another wallet, at that nonce.
  eth::LegacyTransaction elsewhere;
  elsewhere.chain_id = 1;
  elsewhere.nonce = mined_before;
  elsewhere.gas_price = quote.gas_price;
  elsewhere.gas = 21000;
  elsewhere.to = eth::parse_address(devnet.new_account().address);
  elsewhere.value = tenth;
  const crypto::PrivateKey key = eth::private_key_from_text(sender.private_key);
  direct.call("eth_sendRawTransaction", {eth::to_hex_prefixed(eth::sign_transaction(elsewhere, key.span()).raw)});
  ASSERT_EQ(mined(), mined_before + 1);
  // The block that used the nonce lies well below the head (blocks of their own: hardhat_mine's reserved blocks
  // do not answer old counts as mined ones do).
  direct.batch(std::vector<eth::RpcClient::Call>(301, {"evm_mine"}));

  const int sends_before = sends();
  const TransferResult told = press(fifth_eth, quote);
  EXPECT_EQ(told.status, Status::never_went);
  ASSERT_TRUE(told.earlier);
  EXPECT_TRUE(told.earlier->same_form(tenth_eth));
  EXPECT_EQ(sends(), sends_before) << "the press that told it signed nothing";

  const TransferResult paid = press(fifth_eth, quote);
  ASSERT_EQ(paid.status, Status::sent);
  EXPECT_EQ(nonce_of(paid.hash), mined_before + 1);
  EXPECT_THROW(direct.call("eth_sendRawTransaction", {never}), eth::RpcError) << "it can never go";
  EXPECT_EQ(received(), fifth);
  EXPECT_TRUE(journal_entries().size() <= 1) << "the one told it never went has left";
}

// A node whose reads are a block behind the wallet's transfer (head, counts and look-ups together, as a
// load-balanced provider's lagging backend answers) while its sends reach the chain. It never yields an outcome: a transfer that
// went is not called gone, a press signed at a nonce it shows free and the chain has used is refused, and the
// press says to try again. Once the reads catch up, presses pay normally and the refused bytes are never named.
TEST_F(TransferToldTest, ANodeBehindTheChainGetsTryAgainNeverAnOutcome) {
  const FeeEstimate quote = wallet->estimate_transfer(tenth_eth);
  const TransferResult first = press(tenth_eth, quote);
  ASSERT_EQ(first.status, Status::sent);  // mined at once
  // The backend stays at the block before it, whatever other tests mine meanwhile.
  const json behind = {{"stuck_at", static_cast<std::uint64_t>(eth::parse_quantity(tx(first.hash)["blockNumber"]) - 1)}};

  fault(behind);
  EXPECT_EQ(press(tenth_eth, quote).status, Status::node_behind) << "the sent one, unseen by the node";
  devnet.clear(session.id);
  // A press that settles the journal and signs nothing (the gas price rose): the journal is empty after it.
  fault({{"match", "eth_gasPrice"}, {"gas_price", eth::to_quantity(quote.gas_price * 2)}, {"times", 1}});
  ASSERT_EQ(press(tenth_eth, quote).status, Status::price_rose);
  ASSERT_TRUE(journal_entries().empty());

  fault(behind);
  EXPECT_EQ(press(fifth_eth, quote).status, Status::node_behind) << "signed at a nonce the chain used, refused";
  devnet.clear(session.id);

  const TransferResult paid = press(fifth_eth, quote);
  EXPECT_EQ(paid.status, Status::sent) << "never named as one that may have been sent";
  EXPECT_EQ(nonce_of(paid.hash), 1);
  EXPECT_EQ(mined(), 2);
  EXPECT_EQ(received(), tenth + fifth);
}

// What a form showed is never lost: not by a press that fails after taking the marks, nor by an exit while
// another copy holds the journal. A second equal payment then goes as one.
TEST_F(TransferToldTest, MarksOfWhatAFormShowedSurviveAFailedPressAndAnExitWhileTheJournalIsHeld) {
  const FeeEstimate quote = wallet->estimate_transfer(tenth_eth);
  const TransferResult first = press(tenth_eth, quote);
  ASSERT_EQ(first.status, Status::sent);
  fault({{"outage", true}});
  EXPECT_THROW(press(fifth_eth, quote), std::exception) << "the node cannot be read";
  devnet.clear(session.id);
  const TransferResult second = press(tenth_eth, quote);
  ASSERT_EQ(second.status, Status::sent);
  EXPECT_NE(second.hash, first.hash) << "a second payment, not the first one's page";

  // The program ends while another copy holds the journal: the exit waits for it.
  {
    const crypto::Fernet key(test::read_text(folder / "encryption_key.key"));
    TransferJournal other(journal(), key, std::cerr);
    std::optional<TransferJournal::Hold> held(other.hold());
    std::thread ending([&] { wallet.reset(); });
    const auto lock_files_open = [&] {
      int n = 0;
      for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (fs::read_symlink(fd.path(), ec) == fs::path(journal().string() + ".lock")) ++n;
      }
      return n;
    };
    while (lock_files_open() < 2) std::this_thread::yield();  // the exit is waiting for the journal
    std::this_thread::sleep_for(std::chrono::seconds(1));      // longer than it waited before
    held.reset();
    ending.join();
  }
  restart();
  const TransferResult third = press(tenth_eth, quote);
  ASSERT_EQ(third.status, Status::sent);
  EXPECT_NE(third.hash, second.hash);
  EXPECT_EQ(mined(), 3);
  EXPECT_EQ(received(), tenth * 3);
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
// still lag), the nonce is used while no hash is known: the block that used it shows the earlier transfer went;
// a node that keeps no old blocks leaves it one that may have gone. Never the refused replacement.
TEST_F(TransferToldTest, ARefusedReplacementIsNeverNamedAsTheOneThatMayHaveGone) {
  const FeeEstimate quote = wallet->estimate_transfer(tenth_eth);
  const json null_lookups = {{"eth_getTransactionByHash", nullptr}};
  for (const bool old_blocks : {true, false}) {
    SCOPED_TRACE(old_blocks ? "the block shows it" : "no old blocks");
    const uint256 received_before = received();
    mined_unknown(tenth_eth, quote);
    fault({{"match", "eth_getTransactionByHash"}, {"rpc_result", null_lookups}, {"count_lag", 1}, {"times", 1}});
    fault({{"match", "eth_getTransactionByHash"}, {"rpc_result", null_lookups}});
    if (!old_blocks) fault(kNoOldBlocks);
    const TransferResult r = press(fifth_eth, quote);
    devnet.clear(session.id);
    EXPECT_EQ(r.status, old_blocks ? Status::earlier_sent : Status::may_have_been_sent);
    ASSERT_TRUE(r.earlier);
    EXPECT_TRUE(r.earlier->same_form(tenth_eth));
    EXPECT_EQ(received() - received_before, tenth);
  }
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
