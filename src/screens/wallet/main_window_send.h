#pragma once
// The Ether transfer form: the available balance with its dollar value, an amount, a recipient, the fee of the
// transfer on the message line, Send, and a refresh of the balance under a cooldown. An amount that leaves too
// little for the fee is lowered so that one and a half times the fee stays in the wallet (while that leaves
// anything to send; otherwise the message line says the balance is too low).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "screens/screen.h"
#include "screens/wallet/transfer_flow.h"
#include "screens/wallet/transfer_form.h"
#include "screens/wallet/wallet_engine.h"
#include "tk/widget.h"

namespace corvelle::screens {

class MainWindowSend : public Screen {
 public:
  MainWindowSend(const tk::Widget& parent, app::MainApplication& controller);

  // Empties the form and reads the Ether price and balance again (on a worker); nothing while the cooldown runs.
  void refresh();
  void enable_button();
  // Judges the form as the entries hold it now: recipient, amount, fee and Send.
  void check();
  // The amount entry's validation: the text it would hold after an edit.
  bool on_validate_input(const std::string& P) const;
  // Sends what the form shows (off the event loop), then the Ether sent page.
  void send_ethereum();
  // Leave the form (it is emptied behind the raised screen).
  void open_MainWindow();
  void open_MainWindowSend1();
  void open_MainWindowH();
  void open_MainWindowSet();
  void log_out();

  // The accepted recipient in full (EIP-55), kept until another one is accepted.
  const std::optional<std::string>& address() const { return recipient_->address(); }
  // The fee estimate last made, with what it was made for.
  const std::optional<FeeQuote>& fee() const { return flow_->quote(); }

  engine::EtherBalance eth_balance;
  tk::CanvasText eth_balance_text;
  tk::Entry entry_1;  // amount
  SendButton button_6;  // Send
  tk::Entry entry_2;  // recipient
  MessageLine estimated_gas_text;
  tk::Button button_11;  // refresh
  bool button_disabled = false;

 private:
  // The balance and price the form starts from (the start-up price and a fresh balance read).
  engine::Price read_initial_balance();
  void sent();
  void open(const char* key);
  // The balance the form starts from, and a refresh's answer.
  engine::EtherBalance initial_balance();
  void show_refreshed(const engine::EtherPriceAndBalance& fresh);
  void write_available(const engine::Price& price);

  std::shared_ptr<WalletEngine> engine_;
  std::optional<RecipientField> recipient_;
  std::optional<TransferFlow> flow_;
};

}  // namespace corvelle::screens
