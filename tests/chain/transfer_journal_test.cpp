// One intent moves money at most once: the engine's journal of signed transfers against a node that loses
// replies, lags, refuses replacements or lies about decimals, and across log-outs, restarts, a killed process
// and a damaged journal file. Every test ends with the chain read past the node proxy: exactly one mined
// transfer per intent (or none), by the sender's mined nonce and the receiver's balance.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "chain/journal_fixture.h"
#include "engine/token_lists.h"

extern char** environ;

namespace corvelle::engine {
namespace {

using TransferJournalTest = JournalFixture;

// A transfer mined while its reply and the look-up of its hash were lost is found by the next press of the
// same intent, whatever came between: a log-out and a new sign-in, or a restart of the program.
TEST_F(TransferJournalTest, ALostTransferIsFoundAfterALogOutOrARestart) {
  const FeeEstimate quote = wallet->estimate_transfer(tenth_eth);
  struct Case {
    const char* name;
    bool restart;
  };
  for (const Case c : {Case{"log-out, sign-in again", false}, Case{"restart", true}}) {
    SCOPED_TRACE(c.name);
    const uint256 mined_before = mined(), received_before = received();
    mined_unknown(tenth_eth, quote);
    if (c.restart) {
      wallet.reset();
      wallet = open();
    } else {
      wallet->end_wallet_entry();
      wallet->set_log_username("alice");
    }
    const int sends_before = sends();
    const TransferResult r = press(tenth_eth, quote);
    EXPECT_EQ(r.status, Status::sent);
    EXPECT_EQ(sends(), sends_before) << "the press found the transfer and signed nothing";
    const json found = tx(r.hash);
    ASSERT_TRUE(found.is_object());
    EXPECT_EQ(eth::parse_quantity(found["nonce"]), mined_before);
    EXPECT_EQ(mined(), mined_before + 1);
    EXPECT_EQ(received() - received_before, tenth);
  }
}

// Refused before anything is signed: a press of an entry that has ended (also once a new one is open), and a
// sender that is not the entry's.
TEST_F(TransferJournalTest, AnEndedEntryOrAnotherSenderSignsNothing) {
  const FeeEstimate quote = wallet->estimate_transfer(tenth_eth);
  const std::uint64_t old_entry = wallet->current_entry();
  wallet->end_wallet_entry();
  TransferIntent intent = tenth_eth;
  intent.entry = old_entry;
  EXPECT_THROW(wallet->transfer(intent, quote), std::exception) << "no entry open";
  wallet->set_log_username("alice");
  EXPECT_THROW(wallet->transfer(intent, quote), std::exception) << "an ended entry while a new one is open";

  intent.entry = wallet->current_entry();
  for (const std::string& other : {receiver.address, devnet.env("ACCOUNT_0_ADDRESS")}) {
    intent.from = other;
    EXPECT_THROW(wallet->transfer(intent, quote), std::invalid_argument);
  }
  EXPECT_FALSE(fs::exists(journal())) << "nothing was signed";
  EXPECT_EQ(sends(), 0);
  EXPECT_EQ(mined(), 0);
  EXPECT_EQ(received(), 0);
}

// A changed form replaces a transfer of unknown outcome at its nonce; the node refuses the replacement
// because the first one is there, while its reads still show the nonce free: a node behind itself, and the press
// says to try again. Once the first one is found mined, the changed form is told that the earlier transfer went,
// and is not signed at the next nonce by that press.
TEST_F(TransferJournalTest, AnUnderpricedReplacementThenTheEarlierFoundMinedSignsNothingMore) {
  const FeeEstimate quote = wallet->estimate_transfer(tenth_eth);
  mined_unknown(tenth_eth, quote);

  // The node cannot see the first transfer yet (its look-ups answer null, its count lags behind it).
  const TransferIntent changed{receiver.address, "0.2", ""};
  const json underpriced = {{"code", -32000}, {"message", "replacement transaction underpriced"}};
  fault({{"match", "eth_sendRawTransaction"}, {"rpc_error", {{"eth_sendRawTransaction", underpriced}}}});
  fault({{"match", "eth_getTransactionByHash"},
         {"rpc_result", {{"eth_getTransactionByHash", nullptr}}},
         {"count_lag", 1}});
  const int sends_before = sends();
  const TransferResult refused = press(changed, quote);
  EXPECT_EQ(refused.status, Status::node_behind);
  EXPECT_EQ(sends(), sends_before + 1);

  devnet.clear(session.id);
  const TransferResult again = press(changed, quote);
  EXPECT_EQ(again.status, Status::earlier_sent);
  ASSERT_TRUE(again.earlier);
  EXPECT_EQ(again.earlier->amount, "0.1");
  EXPECT_EQ(eth::parse_quantity(tx(again.hash)["nonce"]), 0);
  EXPECT_EQ(sends(), sends_before + 1) << "the changed form was not signed at the next nonce";
  EXPECT_EQ(mined(), 1);
  EXPECT_EQ(received(), tenth);
}

// Lagging reads. A count behind our mined transfer does not hide it; a lost reply read back through a
// lagging count is sent. Look-ups that answer null while the nonce moved past: the block that used the nonce
// shows the transfer; from a node that keeps no old blocks, "may have been sent". Nothing is signed by that press,
// and the next press is a new transfer.
TEST_F(TransferJournalTest, LaggingReadsNeverHideOrRepeatATransfer) {
  const FeeEstimate quote = wallet->estimate_transfer(tenth_eth);
  const json lagging_count = {{"match", "eth_getTransactionByHash"}, {"count_lag", 1}};
  const json lagging_lookup = {{"match", "eth_getTransactionByHash"},
                               {"rpc_result", {{"eth_getTransactionByHash", nullptr}}}};
  struct Case {
    const char* name;
    std::vector<json> at_next_press;
    Status told;
  };
  const Case cases[] = {
      {"the count lags", {lagging_count}, Status::sent},
      {"the count lags past zero", {{{"match", "eth_getTransactionByHash"}, {"count_lag", 5}}}, Status::sent},
      {"the look-up lags", {lagging_lookup}, Status::sent},
      {"the look-up lags, no old blocks", {lagging_lookup, kNoOldBlocks}, Status::may_have_been_sent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint256 mined_before = mined(), received_before = received();
    mined_unknown(tenth_eth, quote);
    for (const json& f : c.at_next_press) fault(f);
    const int sends_before = sends();
    const TransferResult r = press(tenth_eth, quote);
    devnet.clear(session.id);
    EXPECT_EQ(r.status, c.told);
    EXPECT_EQ(sends(), sends_before) << "nothing signed by that press";
    EXPECT_EQ(mined(), mined_before + 1);
    EXPECT_EQ(received() - received_before, tenth);
    if (c.told == Status::may_have_been_sent) {
      ASSERT_TRUE(r.earlier);
      EXPECT_TRUE(r.earlier->same_form(tenth_eth));
      const TransferResult next = press(tenth_eth, quote);
      EXPECT_EQ(next.status, Status::sent);
      EXPECT_EQ(eth::parse_quantity(tx(next.hash)["nonce"]), mined_before + 1);
      EXPECT_EQ(sends(), sends_before + 1);
      EXPECT_EQ(received() - received_before, tenth * 2) << "the user's new press is a new transfer";
    }
  }

  // A reply lost on its way back (libcurl may send the same bytes again, which the node then refuses), read back
  // through a lagging count.
  const uint256 mined_before = mined(), received_before = received();
  fault({{"match", "eth_sendRawTransaction"}, {"drop_reply", true}, {"times", 1}});
  fault(lagging_count);
  const TransferResult r = press(tenth_eth, quote);
  EXPECT_EQ(r.status, Status::sent);
  EXPECT_EQ(mined(), mined_before + 1);
  EXPECT_EQ(received() - received_before, tenth);
}

// Presses in flight at once take different nonces and both land; a press after acknowledged transfers takes
// the next nonce even while the node's count lags behind them (never their nonce again).
TEST_F(TransferJournalTest, PressesAtOnceTakeTheirOwnNoncesAndNeverReplaceASentOne) {
  const TransferIntent token{receiver.address, "2", usdt_contract};
  const FeeEstimate ether_quote = wallet->estimate_transfer(tenth_eth);
  const FeeEstimate token_quote = wallet->estimate_transfer(token);
  const uint256 tokens_before = usdt_of(receiver.address);

  std::barrier go(2);
  TransferResult results[2];
  auto run = [&](int i, const TransferIntent& intent, const FeeEstimate& q) {
    go.arrive_and_wait();
    try {
      results[i] = press(intent, q);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  };
  std::thread ether_press(run, 0, tenth_eth, ether_quote);
  std::thread token_press(run, 1, token, token_quote);
  ether_press.join();
  token_press.join();
  ASSERT_EQ(results[0].status, Status::sent);
  ASSERT_EQ(results[1].status, Status::sent);
  EXPECT_NE(tx(results[0].hash)["nonce"], tx(results[1].hash)["nonce"]);
  EXPECT_EQ(mined(), 2);
  EXPECT_EQ(received(), tenth);
  EXPECT_EQ(usdt_of(receiver.address) - tokens_before, 2'000'000);

  fault({{"match", "eth_getTransactionCount"}, {"count_lag", 2}});
  const int sends_before = sends();
  const TransferResult next = press(tenth_eth, ether_quote);
  EXPECT_EQ(next.status, Status::sent);
  EXPECT_EQ(sends(), sends_before + 1);
  EXPECT_EQ(eth::parse_quantity(tx(next.hash)["nonce"]), 2);
  EXPECT_EQ(mined(), 3);
  EXPECT_EQ(received(), tenth * 2);
}

// A changed form after an unknown outcome whose transfer went is told of the earlier intent; a new press then
// sends the changed form: two transfers, each once.
TEST_F(TransferJournalTest, AChangedFormIsToldOfTheEarlierTransferThenSentOnce) {
  const FeeEstimate quote = wallet->estimate_transfer(tenth_eth);
  mined_unknown(tenth_eth, quote);
  const TransferIntent changed{receiver.address, "0.2", ""};
  const int sends_before = sends();

  const TransferResult told = press(changed, wallet->estimate_transfer(changed));
  EXPECT_EQ(told.status, Status::earlier_sent);
  ASSERT_TRUE(told.earlier);
  EXPECT_TRUE(told.earlier->same_form(tenth_eth));
  EXPECT_EQ(eth::parse_quantity(tx(told.hash)["value"]), tenth);
  EXPECT_EQ(sends(), sends_before);

  const TransferResult r = press(changed, wallet->estimate_transfer(changed));
  EXPECT_EQ(r.status, Status::sent);
  EXPECT_EQ(sends(), sends_before + 1);
  EXPECT_EQ(mined(), 2);
  EXPECT_EQ(received(), tenth * 3);
}

// Bytes that never reached the node are replaced with the new quote's (lower) gas price, never sent again
// at the old one; a final refusal at that nonce is not_sent, and the next press does not send those bytes again.
TEST_F(TransferJournalTest, AReplacementPaysTheNewQuoteAndARefusalIsNotRepeated) {
  const FeeEstimate real = wallet->estimate_transfer(tenth_eth);
  fault({{"match", "eth_gasPrice"}, {"gas_price", eth::to_quantity(real.gas_price * 3)}});
  const FeeEstimate old_quote = wallet->estimate_transfer(tenth_eth);
  ASSERT_EQ(old_quote.gas_price, real.gas_price * 3);
  fault({{"match", "eth_sendRawTransaction"}, {"outage", true}});
  EXPECT_EQ(press(tenth_eth, old_quote).status, Status::unknown);
  devnet.clear(session.id);
  EXPECT_EQ(mined(), 0) << "the bytes never reached the node";

  const FeeEstimate new_quote = wallet->estimate_transfer(tenth_eth);
  ASSERT_LT(new_quote.gas_price, old_quote.gas_price);
  const TransferResult refused = press(TransferIntent{receiver.address, "1000", ""}, new_quote);
  EXPECT_EQ(refused.status, Status::not_sent);
  EXPECT_EQ(refused.reason, "insufficient funds");

  const int sends_before = sends();
  const TransferResult r = press(tenth_eth, new_quote);
  EXPECT_EQ(r.status, Status::sent);
  EXPECT_EQ(sends(), sends_before + 1) << "only the replacement went out";
  const json sent_tx = tx(r.hash);
  EXPECT_EQ(eth::parse_quantity(sent_tx["gasPrice"]), new_quote.gas_price);
  EXPECT_EQ(eth::parse_quantity(sent_tx["nonce"]), 0);
  EXPECT_EQ(mined(), 1);
  EXPECT_EQ(received(), tenth);
}

// A node that answers 12 decimals for USDC (6 in the token table): no estimate, no transfer, a balance not
// read; nothing signed, and the lie is not kept once the node answers right.
TEST_F(TransferJournalTest, LyingDecimalsSignNothing) {
  const TransferIntent usdc{receiver.address, "1", usdc_contract};
  const FeeEstimate ether_quote = wallet->estimate_transfer(tenth_eth);
  const FeeEstimate quote{true, ether_quote.gas_price * 100000, 100000, ether_quote.gas_price};
  const std::string twelve = "0x" + std::string(62, '0') + "0c";
  fault({{"match", "0x313ce567"}, {"rpc_result", {{"eth_call", twelve}}}});

  EXPECT_THROW(wallet->estimate_transfer(usdc), std::invalid_argument);
  EXPECT_THROW(press(usdc, quote), std::invalid_argument);
  EXPECT_FALSE(wallet->get_balance_erc20(usdc_contract).read);
  EXPECT_FALSE(fs::exists(journal())) << "nothing was signed";
  EXPECT_EQ(sends(), 0);

  devnet.clear(session.id);
  EXPECT_EQ(wallet->get_balance_erc20(usdc_contract).decimals, 6);
  EXPECT_EQ(press(usdc, wallet->estimate_transfer(usdc)).status, Status::sent);
  EXPECT_EQ(mined(), 1);
}

// A process killed between the send and its answer: the transfer it journaled and sent is settled by the next
// program on the same folder, which is told sent and signs nothing.
TEST_F(TransferJournalTest, AProcessKilledBeforeTheAnswerIsSettledByTheNextOne) {
  wallet.reset();
  const fs::path settings_file = folder / "settings.json";
  {
    const Settings& s = session.settings;
    std::ofstream(settings_file) << json{{"api_key", s.api_key},
                                         {"api_key_h", s.api_key_h},
                                         {"api_key_price", s.api_key_price},
                                         {"price_api_url", s.price_api_url},
                                         {"explorer_api_url", s.explorer_api_url},
                                         {"help_page_url", s.help_page_url}}
                                            .dump();
  }
  // The transaction reaches the node; its answer would come far later than any run of this test.
  fault({{"match", "eth_sendRawTransaction"}, {"delay_ms", 3'600'000}});
  const std::string program = CORVELLE_TRANSFER_ONCE;
  const std::string dir = folder.path().string();
  std::vector<std::string> args = {program, settings_file.string(), dir, receiver.address, "0.1"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);

  bool pending = false;
  int status = 0;
  while (!pending) {
    ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the program ended before its send was answered";
    for (const json& e : devnet.log(session.id, "node")) {
      if (e.value("rpc_method", "") == "eth_sendRawTransaction" && e.value("status", json()).is_null()) pending = true;
    }
    if (!pending) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  devnet.clear(session.id);

  wallet = open();
  const TransferResult r = press(tenth_eth, wallet->estimate_transfer(tenth_eth));
  EXPECT_EQ(r.status, Status::sent);
  EXPECT_EQ(sends(), 1) << "the killed program's send only";
  EXPECT_EQ(mined(), 1);
  EXPECT_EQ(received(), tenth);
}

// A journal that cannot be read never stands between the user and the wallet: it is moved aside with one line
// on standard error at start-up, and transfers go on.
TEST_F(TransferJournalTest, ADamagedJournalIsMovedAsideAndTransfersWork) {
  const FeeEstimate quote = wallet->estimate_transfer(tenth_eth);
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"not a token", "garbage\x01\n{]"},
      {"a token over text that is not a journal", wallet->encrypt_data(R"({"version":1,"transfers":{}})")},
  };
  uint256 mined_before = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wallet.reset();
    std::ofstream(journal(), std::ios::binary | std::ios::trunc) << c.text;
    ::testing::internal::CaptureStderr();
    wallet = open();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_FALSE(fs::exists(journal()));
    bool kept = false;
    for (const auto& f : fs::directory_iterator(folder.path())) {
      const std::string name = f.path().filename().string();
      if (name.starts_with("transfer_journal.json.damaged-") && test::read_text(f.path()) == c.text) kept = true;
    }
    EXPECT_TRUE(kept) << "the damaged journal is kept aside";

    EXPECT_EQ(press(tenth_eth, quote).status, Status::sent);
    EXPECT_EQ(mined(), ++mined_before);
  }
}

// Something in the journal's place that cannot be read (here a named pipe, which must never hold up the start or a
// press) stops the transfers and stays as it is: the press is refused, nothing is signed; once it is gone,
// transfers go on.
TEST_F(TransferJournalTest, AJournalThatCannotBeReadRefusesThePressAndStays) {
  const FeeEstimate quote = wallet->estimate_transfer(tenth_eth);
  wallet.reset();
  ASSERT_EQ(::mkfifo(journal().c_str(), 0600), 0);
  ::testing::internal::CaptureStderr();
  wallet = open();
  EXPECT_NE(::testing::internal::GetCapturedStderr(), "") << "the start says so";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(press(tenth_eth, quote).status, Status::journal_unreadable);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(sends(), 0);
  EXPECT_TRUE(fs::is_fifo(journal()));

  fs::remove(journal());
  EXPECT_EQ(press(tenth_eth, quote).status, Status::sent);
  EXPECT_EQ(mined(), 1);
  EXPECT_EQ(received(), tenth);
}

}  // namespace
}  // namespace corvelle::engine
