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

constexpr unsigned kEtherDecimals = 18;
// Rounds of lowering the amount when the fee changes between estimates; more means the fee never settles.
constexpr int kReserveRounds = 3;

// One and a half times the fee, rounded up to a whole wei.
eth::uint256 fee_reserve(const eth::uint256& fee) { return (fee * 3 + 1) / 2; }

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

  // The start-up price and a fresh balance; when either cannot be had the form starts from zero.
  engine::Price price = engine::Price::number(0, true);
  try {
    engine::Price stored = engine_->get_price_eth_before();
    eth_balance = initial_balance();
    price = stored;
  } catch (const std::exception&) {
    eth_balance = {};
    price = engine::Price::number(0, true);
  }
  eth_balance_text = form_text(*this, 595, 319, "", colour::kGreen);
  write_available(price);

  TransferFields fields = transfer_fields(*this, "button_6.png", [this] { send_ethereum(); },
                                          [this](const std::string& p) { return on_validate_input(p); });
  entry_1 = fields.amount;
  button_6 = fields.send;
  entry_2 = fields.recipient;
  recipient_.emplace(entry_2);
  tab_pair(*this, "button_7.png", {}, "button_8.png", [this] { open_MainWindowSend1(); });
  for (const tk::Entry& e : {entry_1, entry_2}) live_check(*this, e, [this] { check(); });
  estimated_gas_text = MessageLine(form_text(*this, 540, 419, "", colour::kGreen));
  button_11 = balance_refresh_button(*this, [this] { refresh(); });
  button_disabled = false;
}

void MainWindowSend::write_available(const engine::Price& price) {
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
  return amount_allowed(P, kEtherDecimals, eth_balance.wei);
}

void MainWindowSend::disable_send() {
  ready_.reset();
  button_6.set_enabled(false);
}

void MainWindowSend::check() {
  Reentry guard(checking_);
  if (guard.busy()) return;
  ready_.reset();
  auto judged = judge_recipient_and_amount(*recipient_, *engine_, entry_1, kEtherDecimals, estimated_gas_text,
                                           button_6);
  if (!judged) return;
  const std::string to = judged->to;
  eth::uint256 amount = judged->amount;
  const eth::uint256& balance = eth_balance.wei;
  for (int round = 0;; ++round) {
    const FeeQuote* q = fee_.get(*engine_, to, amount, kEtherDecimals, "");
    if (!q) {
      estimated_gas_text.show(kFeeEstimateFailed, colour::kError);
      disable_send();
      return;
    }
    const eth::uint256 reserve = fee_reserve(q->estimate.fee_wei);
    if (amount <= balance && reserve <= balance - amount) {
      estimated_gas_text.show(q->text, colour::kGreen);
      button_6.set_enabled(true);
      ready_ = Ready{to, eth::format_units(amount, kEtherDecimals), q->estimate.gas};
      return;
    }
    // Too little would be left for the fee: lower the amount so that the reserve stays in the wallet.
    if (reserve >= balance || round + 1 == kReserveRounds) {
      entry_1.set("");
      estimated_gas_text.show(q->text, colour::kGreen);
      disable_send();
      return;
    }
    amount = balance - reserve;
    entry_1.set(eth::format_units(amount, kEtherDecimals));
  }
}

void MainWindowSend::send_ethereum() {
  if (sending_) return;
  check();
  if (!ready_) return;
  const Ready r = *ready_;
  sending_ = true;
  button_6.set_enabled(false);
  std::string hash;
  try {
    hash = engine_->send_eth(r.to, r.amount, r.gas);
  } catch (const std::exception&) {
    sending_ = false;
    estimated_gas_text.set_text("Error!");
    // Clicks that arrived while the transfer was under way find Send still disabled; a new click tries again.
    when_idle([this] {
      if (ready_ && !sending_) button_6.set_enabled(true);
    });
    return;
  }
  // A hash: the transfer is on its way, whatever happens after this.
  sending_ = false;
  entry_1.set("");
  entry_2.set("");
  estimated_gas_text.set_text("");
  canvas().focus();
  controller().show_frame("MainWindowSend2");
}

engine::EtherBalance MainWindowSend::initial_balance() {
  // The balance the wallet entry read; a form built without one reads it itself.
  if (const engine::WalletEntryReads* reads = controller().entry_reads()) return reads->ether.get();
  return engine_->get_eth_balance_();
}

void MainWindowSend::refresh() {
  if (button_disabled) return;
  button_11.set_state("disabled");
  button_disabled = true;
  after(timings().refresh_cooldown_ms, [this] { enable_button(); });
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
  eth_balance = fresh.balance;
  canvas().focus();
  write_available(fresh.price);
}

void MainWindowSend::enable_button() {
  button_11.set_state("normal");
  button_disabled = false;
}

void MainWindowSend::open(const char* key) {
  controller().show_frame(key);
  disable_send();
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
