// The transfer forms of the program, on a real X server, against the local chain through a node proxy that
// takes a transfer and loses its reply (and then cannot be asked about it at once), or holds the reply over a
// log-out: however often Send is pressed after that, exactly one transfer lands and the sent page shows once
// for it. A sent page the user could not see (a log-out, a link or a closed window within its moment) is shown
// again by the next press, which signs nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "crypto/secret.h"
#include "engine/transfer_journal.h"
#include "eth/account.h"
#include "eth/address.h"
#include "eth/hex.h"
#include "eth/rpc_client.h"
#include "eth/transaction.h"
#include "eth/units.h"
#include "support/paths.h"
#include "gui/harness.h"
#include "screens/registry.h"
#include "screens/wallet/transfer_flow.h"
#include "screens/wallet/main_window_send.h"
#include "screens/wallet/main_window_send1.h"
#include "support/devnet_client.h"
#include "support/signed_transfers.h"

namespace corvelle::test {
namespace {

using eth::uint256;
using nlohmann::json;
namespace fs = std::filesystem;

class TransferFormFaults : public ::testing::Test {
 protected:
  explicit TransferFormFaults(Devnet& chain = Devnet::instance())
      : devnet(chain), t(gui, screens::program_screens(), fast_timings(), session.settings),
        direct(http, devnet.env("NODE_URL")) {
    engine::UserMap users;
    users.put("alice", engine::UserRecord{"correct horse", sender.mnemonic, sender.private_key, sender.address});
    t.engine.save_user_data(users);
    t.engine.set_log_username("alice");
    t.engine.http_client().set_timeout(std::chrono::milliseconds(1500));
    t.app.show_window();
    EXPECT_TRUE(t.app.add_frames());
    gui.drain();
  }
  ~TransferFormFaults() override {
    devnet.clear(session.id);
    gui.drain();
  }

  // The node takes the next transfer and its reply is lost; the next two questions about it go unanswered.
  void lose_the_next_reply() {
    devnet.add_fault({{"session", session.id}, {"service", "node"}, {"match", "eth_sendRawTransaction"},
                      {"drop_reply", true}, {"times", 1}});
    devnet.add_fault({{"session", session.id}, {"service", "node"}, {"match", "eth_getTransactionByHash"},
                      {"reset", true}, {"times", 2}});
  }
  void fill(const tk::Entry& amount, const tk::Entry& recipient, const std::string& text) {
    fill(gui, amount, recipient, text);
  }
  void fill(Gui& g, const tk::Entry& amount, const tk::Entry& recipient, const std::string& text) {
    g.type(amount, text);
    g.type(recipient, receiver.address);
    g.drain();
  }
  void press(const tk::Button& send) { press(gui, send); }
  static void press(Gui& g, const tk::Button& send) {
    g.click(send);
    g.drain();
  }
  // The Ether or the token form of the open wallet entry, filled with `amount` to the receiver; its Send button.
  struct Form {
    const char* key;
    const char* sent_page;
    const char* token;  // the selector's entry; nullptr for the Ether form
  };
  static constexpr Form kEtherForm{"MainWindowSend", "MainWindowSend2", nullptr};
  static constexpr Form kTokenForm{"MainWindowSend1", "MainWindowSend3", "Tether (USDT)"};
  tk::Button fill_form(const Form& f, const std::string& amount) { return fill_form(gui, t.app, f, amount); }
  tk::Button fill_form(Gui& g, app::MainApplication& app, const Form& f, const std::string& amount) {
    app.show_frame(f.key);
    if (!f.token) {
      auto& e = dynamic_cast<screens::MainWindowSend&>(*app.frame(f.key));
      fill(g, e.entry_1, e.entry_2, amount);
      return e.button_6.button();
    }
    auto& k = dynamic_cast<screens::MainWindowSend1&>(*app.frame(f.key));
    k.dropdown.set(f.token);
    g.event(k.dropdown, "<<ComboboxSelected>>");
    g.drain();
    fill(g, k.entry_1, k.entry_2, amount);
    return k.button_7.button();
  }
  // The user looks at what the form's last press showed until it counts as seen.
  void look(const Form& f) { look_at_outcome(gui, *t.app.frame(f.key)); }
  // Log out, and sign in again: the next wallet entry, its dashboard on top.
  void log_out_and_in(const char* from_key) {
    gui.click(widget_over(gui, *t.app.frame(from_key), 100, 640));  // the side bar's Log out
    ASSERT_EQ(visible(gui, t.app), "Window");
    t.engine.set_log_username("alice");
    ASSERT_TRUE(t.app.add_frames());
    t.app.show_frame("MainWindow");
    gui.drain();
  }
  uint256 mined_from_sender() {
    return eth::parse_quantity(direct.call("eth_getTransactionCount", {sender.address, "latest"}));
  }
  json balances() { return devnet.balances(receiver.address); }

  // Presses of Send with `amount` in the form: what the form said (the sent page, or its message line). They add up
  // what the sent pages said went, and every transaction the program signed.
  std::string send(const Form& f, const std::string& amount, unsigned decimals) {
    press(fill_form(f, amount));
    look(f);
    collect_signed(t.engine, t.data.path(), signed_raws);
    if (visible(gui, t.app) == f.sent_page) {
      said_went += eth::parse_units(amount, decimals);
      return "sent";
    }
    t.app.show_frame(f.key);
    if (!f.token) return dynamic_cast<screens::MainWindowSend&>(*t.app.frame(f.key)).estimated_gas_text.text();
    return dynamic_cast<screens::MainWindowSend1&>(*t.app.frame(f.key)).estimated_gas_text.text();
  }
  // Every transaction the program ever signed, broadcast again (twice: one may wait for another).
  void broadcast_all_again() { broadcast_again(direct, signed_raws, false); }
  uint256 received(const std::string& symbol) {
    const json b = balances();
    return uint256((symbol == "ETH" ? b["eth_wei"] : b["tokens"][symbol]).get<std::string>());
  }

  Devnet& devnet;
  Devnet::Session session = devnet.new_session();
  Devnet::Account sender = devnet.new_account();
  Devnet::Account receiver = devnet.new_account();
  std::set<std::string> signed_raws;
  uint256 said_went = 0;
  Gui gui;
  AppUnderTest t;
  net::HttpClient http;
  eth::RpcClient direct;
};

TEST_F(TransferFormFaults, ALostReplyMakesOneTransferAndOneSentPage) {
  auto& e = dynamic_cast<screens::MainWindowSend&>(*t.app.frame("MainWindowSend"));
  auto& k = dynamic_cast<screens::MainWindowSend1&>(*t.app.frame("MainWindowSend1"));
  const json before = balances();

  // Ether: the failed press says "Error!" and keeps the form; the next one finds the transaction.
  fill_form(kEtherForm, "0.0123");
  ASSERT_EQ(e.button_6.button().cget("-state").str(), "normal") << e.estimated_gas_text.text();
  lose_the_next_reply();
  press(e.button_6.button());
  EXPECT_EQ(e.estimated_gas_text.text(), "Error!");
  EXPECT_EQ(visible(gui, t.app), "MainWindowSend");
  int sent_pages = 0;
  for (int i = 0; i < 4; ++i) {
    if (visible(gui, t.app) == "MainWindowSend2") {
      ++sent_pages;
      look(kEtherForm);
      t.app.show_frame("MainWindowSend");  // back to the (now empty) form, and press again
    }
    press(e.button_6.button());
    e.send_ethereum();
    gui.drain();
  }
  if (visible(gui, t.app) == "MainWindowSend2") ++sent_pages;
  EXPECT_EQ(sent_pages, 1);
  EXPECT_EQ(mined_from_sender(), 1);

  // Tokens: the failed press empties the form (as the form does); typed again, the same transfer is settled,
  // not sent a second time.
  fill_form(kTokenForm, "0.0123");
  ASSERT_EQ(k.button_7.button().cget("-state").str(), "normal") << k.estimated_gas_text.text();
  lose_the_next_reply();
  press(k.button_7.button());
  EXPECT_EQ(k.estimated_gas_text.text(), "Error!");
  // Typed again and pressed until the sent page shows; then more presses on the emptied form.
  int fills = 0;
  while (visible(gui, t.app) != "MainWindowSend3" && fills < 4) {
    fill(k.entry_1, k.entry_2, "0.0123");
    press(k.button_7.button());
    ++fills;
  }
  EXPECT_EQ(fills, 1) << "the press after the lost reply finds the transaction";
  t.app.show_frame("MainWindowSend1");
  for (int i = 0; i < 3; ++i) {
    press(k.button_7.button());
    k.send_erc20_token();
    gui.drain();
  }
  EXPECT_EQ(visible(gui, t.app), "MainWindowSend1");
  const json after = balances();
  EXPECT_EQ(uint256(after["eth_wei"].get<std::string>()) - uint256(before["eth_wei"].get<std::string>()),
            uint256("12300000000000000"));
  EXPECT_EQ(uint256(after["tokens"]["USDT"].get<std::string>()) - uint256(before["tokens"]["USDT"].get<std::string>()),
            uint256(12300));
  EXPECT_EQ(mined_from_sender(), 2) << "one transaction per form, none beside them";
}

// The user logs out while the node holds the answer to a press of Send. The next press of the same transfer
// after signing in again shows the sent page and signs nothing (the chain holds the one transfer); the press
// after that is a second payment.
TEST_F(TransferFormFaults, AnAnswerHeldOverALogOutShowsTheSentPageAtTheNextPressOnly) {
  t.engine.http_client().set_timeout(std::chrono::minutes(10));  // the held answer comes when the test lets it go
  struct Case {
    Form form;
    const char* asset;  // in the balances' reply
    uint256 units;      // of 0.0123
  };
  const Case cases[] = {{kEtherForm, "ETH", uint256("12300000000000000")}, {kTokenForm, "USDT", uint256(12300)}};
  const auto received = [&](const char* asset) {
    const json b = balances();
    return uint256((std::string(asset) == "ETH" ? b["eth_wei"] : b["tokens"][asset]).get<std::string>());
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form.key);
    const uint256 mined_before = mined_from_sender(), received_before = received(c.asset);
    devnet.add_fault({{"session", session.id}, {"service", "node"}, {"match", "eth_sendRawTransaction"},
                      {"hold", true}, {"times", 1}});
    const tk::Button send = fill_form(c.form, "0.0123");
    ASSERT_EQ(send.cget("-state").str(), "normal");
    gui.click(send);
    devnet.wait_for_held(session.id);
    gui.click(widget_over(gui, *t.app.frame(c.form.key), 100, 640));  // the side bar's Log out
    devnet.clear(session.id);
    gui.drain();  // the transfer's answer comes, and no screen shows it
    EXPECT_EQ(mined_from_sender(), mined_before + 1);

    t.engine.set_log_username("alice");
    ASSERT_TRUE(t.app.add_frames());
    t.app.show_frame("MainWindow");
    gui.drain();
    const int sends_before = devnet.node_calls(session.id);
    press(fill_form(c.form, "0.0123"));
    EXPECT_EQ(visible(gui, t.app), c.form.sent_page) << "the answer nobody saw is told";
    EXPECT_EQ(devnet.node_calls(session.id), sends_before) << "and nothing is signed for it";
    EXPECT_EQ(mined_from_sender(), mined_before + 1);
    EXPECT_EQ(received(c.asset) - received_before, c.units);
    look(c.form);

    press(fill_form(c.form, "0.0123"));
    EXPECT_EQ(visible(gui, t.app), c.form.sent_page);
    EXPECT_EQ(devnet.node_calls(session.id), sends_before + 1) << "once told, the same transfer pays again";
    EXPECT_EQ(mined_from_sender(), mined_before + 2);
    EXPECT_EQ(received(c.asset) - received_before, c.units * 2);
    look(c.form);
  }
}

// The node answers at once and the sent page shows; what the user does within its moment decides whether they
// were told. Logged out (from the sent page, or the token form's moment coming only after the log-out) or gone on
// through the page's dashboard link: unseen, so the next press of the same transfer, in the next wallet entry or
// the same one, shows the sent page for the one on the chain and signs nothing. Seen, then logged out: the next
// press is a second payment.
TEST_F(TransferFormFaults, ASentPageTakenAwayWithinItsMomentIsShownAgainByTheNextPress) {
  enum class Then { logs_out, leaves, looks_then_logs_out };
  struct Case {
    const char* name;
    Form form;
    Then then;
  };
  const Case cases[] = {
      {"Ether form, log-out", kEtherForm, Then::logs_out},
      {"token form, log-out", kTokenForm, Then::logs_out},
      {"Ether form, dashboard link", kEtherForm, Then::leaves},
      {"Ether form, seen, then log-out", kEtherForm, Then::looks_then_logs_out},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint256 mined_before = mined_from_sender();
    press(fill_form(c.form, "0.0123"));
    ASSERT_EQ(visible(gui, t.app), c.form.sent_page);
    EXPECT_EQ(mined_from_sender(), mined_before + 1);
    screens::Screen& form = *t.app.frame(c.form.key);
    switch (c.then) {
      case Then::logs_out:
        log_out_and_in(c.form.sent_page);
        // The token form outlives the log-out, and its moment comes after it.
        if (c.form.token) EXPECT_EQ(look_at_outcome(gui, form), 1);
        break;
      case Then::leaves:
        gui.click(widget_over(gui, *t.app.frame(c.form.sent_page), 689, 468));
        ASSERT_EQ(visible(gui, t.app), "MainWindow");
        EXPECT_EQ(look_at_outcome(gui, form), 1);
        break;
      case Then::looks_then_logs_out:
        EXPECT_EQ(look_at_outcome(gui, form), 1);
        log_out_and_in(c.form.sent_page);
        break;
    }
    const bool told = c.then == Then::looks_then_logs_out;
    const int sends_before = devnet.node_calls(session.id);
    press(fill_form(c.form, "0.0123"));
    EXPECT_EQ(visible(gui, t.app), c.form.sent_page);
    EXPECT_EQ(devnet.node_calls(session.id), sends_before + (told ? 1 : 0));
    EXPECT_EQ(mined_from_sender(), mined_before + (told ? 2 : 1));
    look(c.form);
  }
}

// A run of the program on a data folder that outlives it, as the user starts it again: an interpreter of its own
// (a closed window takes Tk with it), engine and shell, with alice signed in. Going, it ends as the program does:
// the shell first, then the engine, which writes what the forms showed the user.
struct ProgramRun {
  ProgramRun(const fs::path& folder, const engine::Settings& settings)
      : cwd(folder), engine(settings, folder), app(gui.interp(), &engine, fast_timings(), screens::program_screens()) {
    engine.set_log_username("alice");
    app.show_window();
    EXPECT_TRUE(app.add_frames());
    gui.drain();
  }
  Gui gui;
  ScopedCwd cwd;
  engine::Engine engine;
  app::MainApplication app;
};

// The window is closed right after the sent page showed: the program ends unseen. Started again on the same data
// folder, the same transfer shows the sent page and signs nothing; once that page was seen, the next pays.
TEST_F(TransferFormFaults, ASentPageTheWindowClosedOnIsShownAgainByTheNextRun) {
  const uint256 mined_before = mined_from_sender();
  {
    ProgramRun first(t.data.path(), session.settings);
    press(first.gui, fill_form(first.gui, first.app, kEtherForm, "0.0123"));
    ASSERT_EQ(visible(first.gui, first.app), kEtherForm.sent_page);
    first.app.close_app();
  }
  EXPECT_EQ(mined_from_sender(), mined_before + 1);

  ProgramRun second(t.data.path(), session.settings);
  const int sends_before = devnet.node_calls(session.id);
  press(second.gui, fill_form(second.gui, second.app, kEtherForm, "0.0123"));
  EXPECT_EQ(visible(second.gui, second.app), kEtherForm.sent_page) << "the page nobody saw is shown";
  EXPECT_EQ(devnet.node_calls(session.id), sends_before) << "and nothing is signed for it";
  EXPECT_EQ(mined_from_sender(), mined_before + 1);

  EXPECT_EQ(look_at_outcome(second.gui, *second.app.frame(kEtherForm.key)), 1);
  press(second.gui, fill_form(second.gui, second.app, kEtherForm, "0.0123"));
  EXPECT_EQ(visible(second.gui, second.app), kEtherForm.sent_page);
  EXPECT_EQ(devnet.node_calls(session.id), sends_before + 1) << "once seen, the same transfer pays again";
  EXPECT_EQ(mined_from_sender(), mined_before + 2);
}

// Both forms, through the window, against a node that misbehaves as real ones do: it answers a transfer it never
// keeps while the same key, used by another wallet, takes that nonce; its reads fall a block behind the chain.
// After each, Send is pressed until a sent page shows. Then every transaction the program ever signed is broadcast
// again: the chain holds exactly what the sent pages said went.
TEST_F(TransferFormFaults, WhatTheFormsSaidWentIsWhatTheChainHolds) {
  struct Case {
    Form form;
    const char* symbol;
    unsigned decimals;
  };
  const Case cases[] = {{kEtherForm, "ETH", 18}, {kTokenForm, "USDT", 6}};
  const std::string to = receiver.address.substr(0, 6) + "..." + receiver.address.substr(receiver.address.size() - 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form.key);
    const uint256 received_before = received(c.symbol);
    said_went = 0;

    // A transfer answered and never kept; the same key from elsewhere takes its nonce.
    const uint256 nonce = mined_from_sender();
    devnet.add_fault({{"session", session.id}, {"service", "node"}, {"match", "eth_sendRawTransaction"},
                      {"rpc_answer", {{"eth_sendRawTransaction", "0x" + std::string(64, 'e')}}}, {"times", 1}});
    ASSERT_EQ(send(c.form, "0.0144", c.decimals), "sent");
    const eth::SignedTransaction elsewhere = another_wallets_transaction(direct, sender.private_key, nonce);
    direct.call("eth_sendRawTransaction", {eth::to_hex_prefixed(elsewhere.raw)});
    EXPECT_EQ(send(c.form, "0.0155", c.decimals), std::string("0.0144 ") + c.symbol + " to " + to + " never went");
    said_went -= eth::parse_units("0.0144", c.decimals);  // what the message took back
    EXPECT_EQ(send(c.form, "0.0155", c.decimals), "sent");

    // Reads a block behind the last transfer (the backend stays there, whatever other tests mine).
    const fs::path journal = t.data.path() / std::string(engine::transfer_journal_path);
    const std::string last =
        engine::journal_from_json(t.engine.decrypt_data(read_text(journal)).view()).back().acknowledged;
    const uint256 block = eth::parse_quantity(direct.call("eth_getTransactionByHash", {last})["blockNumber"]);
    devnet.add_fault({{"session", session.id}, {"service", "node"}, {"stuck_at", static_cast<std::uint64_t>(block - 1)}});
    EXPECT_EQ(send(c.form, "0.0166", c.decimals), "Node is behind, try again!");
    devnet.clear(session.id);
    EXPECT_EQ(send(c.form, "0.0166", c.decimals), "sent");

    broadcast_all_again();
    EXPECT_EQ(received(c.symbol) - received_before, said_went);
  }
}

// The same forms on a chain of the test's own with automine off: two transfers shown sent, both dropped from the
// node's pool (a pool restart, a fee spike). The next press sends them again, their own bytes, and pays after
// them; every signed transaction broadcast again and mined, the chain holds what the sent pages said.
struct OwnChain {
  OwnDevnet own;
};
class TransferFormsOwnChain : private OwnChain, public TransferFormFaults {
 protected:
  TransferFormsOwnChain() : TransferFormFaults(*own) { direct.call("evm_setAutomine", {false}); }
};

TEST_F(TransferFormsOwnChain, TwoDroppedTransfersGoAgainAndTheChainHoldsWhatTheFormsSaid) {
  const uint256 received_before = received("ETH");
  std::vector<std::string> hashes;
  for (const char* amount : {"0.0111", "0.0222"}) {
    ASSERT_EQ(send(kEtherForm, amount, 18), "sent");
    const fs::path journal = t.data.path() / std::string(engine::transfer_journal_path);
    hashes.push_back(engine::journal_from_json(t.engine.decrypt_data(read_text(journal)).view()).back().acknowledged);
  }
  for (const std::string& hash : hashes) ASSERT_TRUE(direct.call("hardhat_dropTransaction", {hash}).get<bool>());
  EXPECT_EQ(send(kEtherForm, "0.0222", 18), "sent");
  EXPECT_EQ(eth::parse_quantity(direct.call("eth_getTransactionCount", {sender.address, "pending"})), 3);

  broadcast_all_again();
  direct.call("evm_mine");
  EXPECT_EQ(mined_from_sender(), 3);
  EXPECT_EQ(received("ETH") - received_before, said_went);
}

// Another wallet of the same key has a transaction pending at the next nonce when 0.0188 ETH is pressed: the form
// shows it sent, one nonce above. The pool drops both, the chain goes on three blocks, then mines as transactions
// come (and so refuses bytes above a free nonce). Another amount reaches its sent page within three presses, and
// once every byte signed (the other wallet's too) is broadcast again, the chain holds what the sent pages said.
TEST_F(TransferFormsOwnChain, AGapLeftByAnotherWalletStopsNoPress) {
  const uint256 received_before = received("ETH");
  const uint256 n = mined_from_sender();
  const eth::SignedTransaction elsewhere = another_wallets_transaction(direct, sender.private_key, n);
  direct.call("eth_sendRawTransaction", {eth::to_hex_prefixed(elsewhere.raw)});
  ASSERT_EQ(send(kEtherForm, "0.0188", 18), "sent");
  const fs::path journal = t.data.path() / std::string(engine::transfer_journal_path);
  const std::string above = engine::journal_from_json(t.engine.decrypt_data(read_text(journal)).view()).back().acknowledged;
  for (const std::string& hash : {eth::to_hex_prefixed(elsewhere.hash), above}) {
    ASSERT_TRUE(direct.call("hardhat_dropTransaction", {hash}).get<bool>());
  }
  for (int i = 0; i < 3; ++i) direct.call("evm_mine");
  direct.call("evm_setAutomine", {true});

  std::string said;
  for (int presses = 0; presses < 3 && said != "sent"; ++presses) said = send(kEtherForm, "0.0277", 18);
  EXPECT_EQ(said, "sent");
  signed_raws.insert(eth::to_hex_prefixed(elsewhere.raw));
  broadcast_all_again();
  EXPECT_EQ(mined_from_sender(), n + 2);
  EXPECT_EQ(received("ETH") - received_before, said_went) << "0.0277 and 0.0188, each as often as a sent page said";
}

// The token form outlives a log-out. A press whose quote had aged starts a renewal that would send at once; the
// user logs out before it answers and another user signs in: nothing is signed for either of them, nothing lands,
// and the later entry's screens stay as its sign-in built them.
TEST_F(TransferFormFaults, ARenewalUnderWayAtALogOutSendsNothingForAnyone) {
  screens::QuoteClock::time_point now = screens::QuoteClock::now();
  screens::set_quote_clock([&now] { return now; });
  const Devnet::Account other = devnet.new_account();
  engine::UserMap users;
  users.put("bob", engine::UserRecord{"battery staple", other.mnemonic, other.private_key, other.address});
  t.engine.save_user_data(users);
  const json before = balances();

  auto& k = dynamic_cast<screens::MainWindowSend1&>(*t.app.frame("MainWindowSend1"));
  t.app.show_frame("MainWindowSend1");
  fill(k.entry_1, k.entry_2, "1.5");
  ASSERT_EQ(k.button_7.button().cget("-state").str(), "normal") << k.estimated_gas_text.text();
  const tk::Widget log_out = widget_over(gui, k, 100, 640);  // the side bar's Log out
  now += std::chrono::seconds(61);
  // Send, Log out and bob's sign-in, with no pass of the event loop between them: the renewal answers after all.
  gui.tcl(k.button_7.button().path(), "invoke");
  gui.tcl(log_out.path(), "invoke");
  t.engine.set_log_username("bob");
  ASSERT_TRUE(t.app.add_frames());
  t.app.show_frame("MainWindow");
  gui.drain();
  gui.settle();
  screens::set_quote_clock(nullptr);

  EXPECT_EQ(visible(gui, t.app), "MainWindow");
  auto& later = dynamic_cast<screens::MainWindowSend1&>(*t.app.frame("MainWindowSend1"));
  EXPECT_NE(&later, &k);
  EXPECT_EQ(later.estimated_gas_text.text(), "");
  EXPECT_EQ(later.entry_1.get(), "");
  for (const std::string& address : {sender.address, other.address}) {
    EXPECT_EQ(eth::parse_quantity(direct.call("eth_getTransactionCount", {address, "pending"})), 0) << address;
  }
  EXPECT_EQ(balances(), before);
}

}  // namespace
}  // namespace corvelle::test
