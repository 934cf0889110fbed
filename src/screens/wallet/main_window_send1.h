#pragma once
// The token transfer form: a selector of seven tokens with the chosen token's icon and balance, an amount, a
// recipient, the fee on the message line (it must be covered by the Ether balance), Send, and a refresh of the
// token balance under a cooldown. Log-out leaves this screen alive and hidden until the next wallet entry.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "screens/screen.h"
#include "screens/wallet/transfer_flow.h"
#include "screens/wallet/transfer_form.h"
#include "screens/wallet/wallet_engine.h"
#include "tk/widget.h"

namespace corvelle::screens {

class MainWindowSend1 : public Screen {
 public:
  MainWindowSend1(const tk::Widget& parent, app::MainApplication& controller);

  // Reads the chosen token's balance again (on a worker), then empties the form; nothing while the cooldown runs.
  void refresh();
  void enable_button();
  // A choice in the token selector: empty form, no fee held and the icon at once; the token balance and the
  // Ether balance are read on a worker (Send stays off until they are known).
  void on_combobox_select();
  // Judges the form as the entries hold it now: recipient, amount, fee and Send.
  void check();
  // Sends what the form shows (off the event loop), then the token sent page.
  void send_erc20_token();
  // The amount entry's validation: the text it would hold after an edit.
  bool on_validate_input(const std::string& P) const;
  void log_out();

  // The selector's values in list order, and the contract of each (display name to contract).
  static const std::vector<std::string>& selector_values();
  static const std::map<std::string, std::string>& tokens();

  const std::optional<std::string>& address() const { return recipient_->address(); }
  const std::optional<FeeQuote>& fee() const { return flow_->quote(); }

  tk::CanvasImage image_14;  // the chosen token's icon
  tk::CanvasText available;
  tk::Entry entry_1;    // amount
  SendButton button_7;  // Send
  tk::Entry entry_2;    // recipient
  tk::Button button_11;  // refresh
  bool button_disabled = false;
  MessageLine estimated_gas_text;
  engine::TokenBalance erc20_token_balance;
  engine::EtherBalance eth_balance;
  tk::Combobox dropdown;

 private:
  void style_selector();
  // The balances the form starts from: the first token's and the Ether balance.
  void read_initial_balances();
  // Reads the balance of the chosen token (both USDT contracts for USDT) and the Ether balance on a worker and
  // shows them when they arrive, unless another choice or refresh came since; a token balance that cannot be
  // read is 0 (the token's own figures, never the previous token's). then_reset: empty the form then.
  void read_choice(const std::string& token, bool then_reset);
  AssetRules asset() const;
  void form_reset();
  void sent();
  void failed();

  std::shared_ptr<WalletEngine> engine_;
  std::optional<RecipientField> recipient_;
  std::optional<TransferFlow> flow_;
  std::uint64_t balance_reads_ = 0;  // token balance reads started; only the latest one's answer is shown
  bool choosing_ = false;            // the chosen token's balance is still being read
};

}  // namespace corvelle::screens
