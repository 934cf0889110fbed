// The transfer forms of the program, on a real X server, against the local chain through a node proxy that
// takes a transfer and loses its reply (and then cannot be asked about it at once): however often Send is
// pressed after that, exactly one transfer lands and the sent page shows once.
#include <gtest/gtest.h>

#include <chrono>

#include "eth/rpc_client.h"
#include "gui/harness.h"
#include "screens/registry.h"
#include "screens/wallet/transfer_flow.h"
#include "screens/wallet/main_window_send.h"
#include "screens/wallet/main_window_send1.h"
#include "support/devnet_client.h"

namespace corvelle::test {
namespace {

using eth::uint256;
using nlohmann::json;

class TransferFormFaults : public ::testing::Test {
 protected:
  TransferFormFaults() : t(gui, screens::program_screens(), fast_timings(), session.settings), direct(http, devnet.env("NODE_URL")) {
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
    gui.type(amount, text);
    gui.type(recipient, receiver.address);
    gui.drain();
  }
  void press(const tk::Button& send) {
    gui.click(send);
    gui.drain();
  }
  uint256 mined_from_sender() {
    return eth::parse_quantity(direct.call("eth_getTransactionCount", {sender.address, "latest"}));
  }
  json balances() { return devnet.balances(receiver.address); }

  Devnet& devnet = Devnet::instance();
  Devnet::Session session = devnet.new_session();
  Devnet::Account sender = devnet.new_account();
  Devnet::Account receiver = devnet.new_account();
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
  t.app.show_frame("MainWindowSend");
  fill(e.entry_1, e.entry_2, "0.0123");
  ASSERT_EQ(e.button_6.button().cget("-state").str(), "normal") << e.estimated_gas_text.text();
  lose_the_next_reply();
  press(e.button_6.button());
  EXPECT_EQ(e.estimated_gas_text.text(), "Error!");
  EXPECT_EQ(visible(gui, t.app), "MainWindowSend");
  int sent_pages = 0;
  for (int i = 0; i < 4; ++i) {
    if (visible(gui, t.app) == "MainWindowSend2") {
      ++sent_pages;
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
  t.app.show_frame("MainWindowSend1");
  k.dropdown.set("Tether (USDT)");
  gui.event(k.dropdown, "<<ComboboxSelected>>");
  gui.drain();
  fill(k.entry_1, k.entry_2, "0.0123");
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
