/*
 * Runs the Ether transfer form. The constructor reads a starting price and balance, builds the
 * fields and joins them to a TransferFlow, to which check() and send_ethereum() pass their calls;
 * the flow calls back sent() once a transfer is on its way. eth_balance is the shared state: the
 * amount's validation, the flow's asset rules and the line with the available balance read it. A
 * new balance therefore applies to the first two at once, while the line changes only when
 * write_available() runs.
 */
#include "screens/wallet/main_window_send.h"

#include <exception>
#include <iostream>

#include "app/main_application.h"
#include "app/timings.h"
#include "engine/wallet_entry.h"
#include "eth/units.h"
#include "screens/chrome.h"
#include "screens/recipes.h"
#include "screens/wallet/number_text.h"
#include "tk/background.h"

namespace corvelle::screens {
namespace {

// One ether is 10^18 wei, so an amount with more decimals could not be expressed in whole wei.
constexpr unsigned kEtherDecimals = 18;

}  // namespace

MainWindowSend::MainWindowSend(const tk::Widget& parent, app::MainApplication& controller)
    : Screen(parent, controller, "assets/frame2"), engine_(wallet_engine_for(controller)) {
  create_canvas();
  canvas_images(*this, {{"image_1.png", 682, 638}, {"image_2.png", 682, 31}, {"image_3.png", 307, 309},
                        {"image_4.png", 1063, 309}});
  SideBarArt art{"button_1.png", "image_5.png", "image_6.png", "button_2.png", "button_3.png", "button_4.png",
                 "button_5.png"};
  side_bar(*this, art, Section::Send,
           MenuCommands{[this] { open_MainWindow(); }, {}, [this] { open_MainWindowH(); },
                        [this] { open_MainWindowSet(); }});
  canvas_image(*this, "image_7.png", 150, 75);  // header image
  content_panel(*this, 568);
  canvas_image(*this, "image_8.png", 690, 211);  // token field
  form_text(*this, 584, 204, "Ethereum (ETH)", colour::kText);
  canvas_image(*this, "image_9.png", 556, 211);
  transfer_labels(*this);

  // Read before the entries and the flow are built, since their callbacks use eth_balance.
  const engine::Price price = read_initial_balance();
  eth_balance_text = form_text(*this, 595, 319, "", colour::kGreen);
  write_available(price);

  TransferFields fields = transfer_fields(*this, "button_6.png", [this] { send_ethereum(); },
                                          [this](const std::string& p) { return on_validate_input(p); });
  entry_1 = fields.amount;
  button_6 = fields.send;
  entry_2 = fields.recipient;
  // Has to be filled before the flow is built, which is handed *recipient_.
  recipient_.emplace(entry_2);
  tab_pair(*this, "button_7.png", {}, "button_8.png", [this] { open_MainWindowSend1(); });
  estimated_gas_text = MessageLine(form_text(*this, 540, 419, "", colour::kGreen));
  // The rules are built anew at each call of the lambda, so after a refresh the flow gets the new
  // balance without being told.
  flow_.emplace(*this, timings().estimate_delay_ms, timings().seen_delay_ms, engine_, *recipient_,
                TransferFlow::Form{entry_1, button_6, estimated_gas_text,
                                   [this] { return AssetRules{"", kEtherDecimals, true, eth_balance.wei, true}; },
                                   [this] { sent(); },
                                   // The message keeps its colour; the form stays as it was.
                                   [this] { estimated_gas_text.set_text("Error!"); }});
  // Attached once flow_ is filled, because check() dereferences it.
  for (const tk::Entry& e : {entry_1, entry_2}) live_check(*this, e, [this] { check(); });
  button_11 = balance_refresh_button(*this, [this] { refresh(); });
  button_disabled = false;
}

engine::Price MainWindowSend::read_initial_balance() {
  // The start-up price and a fresh balance; when either cannot be had the form starts from zero.
  try {
    // If the price throws, the balance is not read at all and both start at zero.
    engine::Price stored = engine_->get_price_eth_before();
    eth_balance = initial_balance();
    return stored;
  } catch (const std::exception&) {
    eth_balance = {};
    // A price of 0 still is a number, so the line reads "0.000000 ETH ~ 0.00 USD" and not "N/A
    // USD".
    return engine::Price::number(0);
  }
}

void MainWindowSend::write_available(const engine::Price& price) {
  // A balance of 0.5 at a price of 1500 gives "0.500000 ETH ~ 750.00 USD". Only the dollar figure
  // goes through a double.
  std::string text = eth_balance.fixed(6) + " ETH ~ ";
  if (price.is_number()) {
    text += fixed(eth_balance.to_double() * price.value, 2) + " USD";
  } else {
    text += "N/A USD";
    std::cout << "Error: the Ether price is not a number" << std::endl;
  }
  eth_balance_text.set_text(text);
}

bool MainWindowSend::on_validate_input(const std::string& P) const {
  // The limit handed over is the whole balance in wei, with no fee taken off.
  return amount_allowed(P, kEtherDecimals, eth_balance.wei);
}

void MainWindowSend::check() { flow_->check(); }

void MainWindowSend::send_ethereum() { flow_->press(); }

void MainWindowSend::sent() {
  // A hash: the transfer is on its way.
  entry_1.set("");
  entry_2.set("");
  estimated_gas_text.set_text("");
  canvas().focus();
  controller().show_frame("MainWindowSend2");
}

engine::EtherBalance MainWindowSend::initial_balance() {
  // The balance the wallet entry read; a form built without one reads it itself.
  if (const engine::WalletEntryReads* reads = controller().entry_reads()) return reads->ether.get();
  // An exception from either read is caught in read_initial_balance().
  return engine_->get_eth_balance_();
}

void MainWindowSend::refresh() {
  if (button_disabled) return;
  button_11.set_state("disabled");
  button_disabled = true;
  // Started before the read, so the button comes back whether or not an answer does.
  after(timings().refresh_cooldown_ms, [this] { enable_button(); });
  // The form is emptied at the press and not with the answer, so it is empty even when the read
  // fails.
  entry_1.set("");
  entry_2.set("");
  estimated_gas_text.set_text("");
  // The window keeps drawing while the price and the balance are read. A failed read reaches the
  // background-error report and leaves the balance as it was.
  std::shared_ptr<WalletEngine> wallet = engine_;
  tk::in_background<engine::EtherPriceAndBalance>(
      *this, [wallet] { return wallet->get_eth_price_and_balance(); },
      [this](tk::Outcome<engine::EtherPriceAndBalance>& r) { show_refreshed(r.value()); });
}

void MainWindowSend::show_refreshed(const engine::EtherPriceAndBalance& fresh) {
  // Stored first, because write_available() formats the member and is given only the price.
  eth_balance = fresh.balance;
  canvas().focus();
  write_available(fresh.price);
}

void MainWindowSend::enable_button() {
  button_11.set_state("normal");
  button_disabled = false;
}

// Used by each way out of the form except log-out and a finished transfer. The balance and a
// running cooldown are left as they are.
void MainWindowSend::open(const char* key) {
  controller().show_frame(key);
  flow_->disable_send();
  estimated_gas_text.set_text("");
  entry_1.set("");
  entry_2.set("");
  canvas().focus();
}

void MainWindowSend::open_MainWindow() { open("MainWindow"); }
void MainWindowSend::open_MainWindowSend1() { open("MainWindowSend1"); }
void MainWindowSend::open_MainWindowH() { open("MainWindowH"); }
void MainWindowSend::open_MainWindowSet() { open("MainWindowSet"); }

void MainWindowSend::log_out() { screens::log_out(controller()); }

}  // namespace corvelle::screens
