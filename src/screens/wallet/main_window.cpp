/*
 * Draws the dashboard and keeps it current. The constructor reads balances and prices, draws the
 * rows and keeps handles to the texts that change; refresh() reads both again on a worker, and
 * show_refreshed() rewrites those same items. Both paths go through row_price, row_balance and
 * fill_row and leave each row's dollar value in rows[].sum. write_totals() adds these up, so it
 * has to run after the rows are filled.
 */
#include "screens/wallet/main_window.h"

#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "app/main_application.h"
#include "app/timings.h"
#include "engine/wallet_entry.h"
#include "screens/chrome.h"
#include "screens/recipes.h"
#include "screens/wallet/asset_table.h"
#include "tk/background.h"
#include "tk/toolkit.h"

namespace corvelle::screens {
namespace {

double row_top(int row) { return 213 + 52.0 * row; }
// The text sits 19 below the row's top: row 4 starts at 421 and its text is placed at 440.
double text_y(int row) { return 232 + 52.0 * row; }

// "0x" and the first 16 digits, "...", the last 4 digits.
std::string short_address(const std::string& address) {
  std::string s = address.substr(0, 18) + "...";
  // For an address of 42 characters this adds the last four. A text of 38 or fewer gets no tail,
  // since substr throws when the start lies beyond the end.
  if (address.size() > 38) s += address.substr(38);
  return s;
}

}  // namespace

MainWindow::MainWindow(const tk::Widget& parent, app::MainApplication& controller)
    : Screen(parent, controller, "assets/frame0"), engine_(wallet_engine_for(controller)) {
  create_canvas();
  canvas_image(*this, "image_1.png", 540, 360);
  side_bar_panel(*this);
  canvas_image(*this, "image_2.png", 148.9647216796875, 70);
  image_button(*this, "button_1.png", {78, 236, 106, 20}, {});  // Dashboard: the current section
  app::MainApplication& shell = controller;
  image_button(*this, "button_2.png", {80, 633, 67, 15}, [&shell] { screens::log_out(shell); });
  canvas_image(*this, "image_3.png", 149, 688);
  show_button(*this, "button_3.png", {78, 279, 106, 20}, "MainWindowSend");
  show_button(*this, "button_4.png", {79, 322, 106, 20}, "MainWindowH");
  filled_rect(*this, 320, 178, 1060, 629);

  // Later canvas items lie above earlier ones, so a stripe is drawn before the texts and the icon
  // of its row.
  stripe(kLink);
  name_and_price(kLink);

  std::optional<engine::Balances> balances;
  engine::PriceList prices;
  engine::Price ether_price = engine::Price::none();
  const engine::WalletEntryReads* reads = controller.entry_reads();
  try {
    // Balances come first: if a price call then throws, the table is still drawn, with "N/A" where
    // no price was obtained. When only the Ether price fails, the token rows keep theirs. If the
    // balances fail, the price calls are skipped and the check below ends the construction.
    balances = reads ? reads->balances().get() : engine_->get_all();
    prices = engine_->get_prices_before();
    ether_price = engine_->get_price_eth_before();
  } catch (const std::exception&) {
    std::cout << "error" << std::endl;
  }
  // Without balances there is no table to show: the wallet entry fails here.
  if (!balances) throw std::runtime_error("the balances of the wallet could not be read");

  fill(kLink, *balances, row_price(kLink, prices, ether_price));
  canvas_image(*this, kAssetRows[kLink].icon, 365, 395);
  name_and_price(kTusd);
  fill(kTusd, *balances, row_price(kTusd, prices, ether_price));
  canvas_image(*this, kAssetRows[kTusd].icon, 365, 447);
  stripe(kUni);
  name_and_price(kUni, true, false);
  canvas_image(*this, kAssetRows[kUni].icon, 365, 499);
  // This call makes the price item, which has to exist before fill() writes to it.
  name_and_price(kUni, false, true);
  fill(kUni, *balances, row_price(kUni, prices, ether_price));
  name_and_price(kUsdc);
  fill(kUsdc, *balances, row_price(kUsdc, prices, ether_price));
  canvas_image(*this, kAssetRows[kUsdc].icon, 365, 551);
  stripe(kShib);
  name_and_price(kShib);
  fill(kShib, *balances, row_price(kShib, prices, ether_price));
  canvas_image(*this, kAssetRows[kShib].icon, 365, 603);

  // The strip ends at 213, where row 0 begins.
  filled_rect(*this, 320, 178, 1060, 213, colour::kStripe);  // header strip
  filled_rect(*this, 320, 24, 1060, 118);                    // top panel
  canvas_text(*this, 350, 46, "Wallet balance", regular(12), colour::kLabel);
  canvas_text(*this, 745, 46, "Your address", regular(12), colour::kLabel);
  // Kept in full for copy_to_clipboard(); only the drawn text is shortened.
  address = reads ? reads->address.get() : engine_->get_log_user_address();
  canvas_text(*this, 745, 72, short_address(address), regular(12), colour::kText);
  canvas_text(*this, 350, 142, "Active Assets", medium(16), colour::kText);
  canvas_text(*this, 350, 189, "Name", regular(12), colour::kLabel);

  name_and_price(kWbtc);
  fill(kWbtc, *balances, row_price(kWbtc, prices, ether_price));
  canvas_image(*this, kAssetRows[kEth].icon, 365, 239);
  name_and_price(kEth);
  fill(kEth, *balances, row_price(kEth, prices, ether_price));
  stripe(kUsdt);
  name_and_price(kUsdt);
  fill(kUsdt, *balances, row_price(kUsdt, prices, ether_price));
  canvas_image(*this, kAssetRows[kUsdt].icon, 365, 291);

  canvas_text(*this, 586, 189, "Price", regular(12), colour::kLabel);
  canvas_text(*this, 745, 189, "My Balance", regular(12), colour::kLabel);
  canvas_text(*this, 904, 189, "Value", regular(12), colour::kLabel);
  canvas_image(*this, "image_11.png", 150, 75);  // header image
  show_button(*this, "button_5.png", {78, 365, 106, 20}, "MainWindowSet");
  tk::Button copy = image_button(*this, "button_6.png", {921, 69, 16, 16}, [this] { copy_to_clipboard(); });
  attach_tooltip(*this, copy, "Copy address");
  // Kept as a member because refresh() and enable_button() switch its state.
  button_7 = image_button(*this, "button_7.png", {570, 69, 16, 16}, [this] { refresh(); },
                          ButtonLook{colour::kPanel, std::nullopt, std::string(colour::kPanel)});
  attach_tooltip(*this, button_7, "Refresh. Wait 30sec to refresh again.");
  button_disabled = false;
  filled_rect(*this, 689, 34, 690, 107, "#242424");  // top-panel divider
  canvas_image(*this, kAssetRows[kWbtc].icon, 365, 343);
  filled_rect(*this, 53.5, 665.5, 245, 666, colour::kLabel);  // side-bar separator
  total_balance_eth_text = canvas_text(*this, 500, 73, "", regular(12), colour::kLabel);
  total_balance_text = canvas_text(*this, 350, 64, "", medium(20), colour::kText);
  // Comes last, because it needs the two text items just made and the sums that the fill() calls
  // stored.
  write_totals();
}

void MainWindow::stripe(int row) { filled_rect(*this, 320, row_top(row), 1060, row_top(row) + 52, colour::kStripe); }

void MainWindow::name_and_price(int row, bool with_name, bool with_price) {
  if (with_name) canvas_text(*this, 395, text_y(row), kAssetRows[row].name, medium(12), colour::kText);
  // The item starts empty; its handle is kept so that fill() and each later refresh can write the
  // price into it.
  if (with_price) rows[row].price_text = canvas_text(*this, 586, text_y(row), "", medium(12), colour::kText);
}

// Needs the row's price item from name_and_price(). It creates the other two items, so it runs
// once per row; a refresh rewrites the items instead of calling it again.
void MainWindow::fill(int row, const engine::Balances& balances, const engine::Price& price) {
  Row& r = rows[row];
  r.balance_text =
      canvas_text(*this, 745, text_y(row), row_balance_text(row, balances), medium(12), kAssetRows[row].balance_colour);
  r.sum_text = canvas_text(*this, 904, text_y(row), "", medium(12), colour::kText);
  RowFill f = fill_row(row, price, row_balance(row, balances), error);
  // This is 0 when Ether has no price, which leaves the total in ether blank.
  if (row == kEth) eth_price = f.price;
  r.price_text.set_text(f.price_text);
  r.sum_text.set_text(f.value_text);
  r.sum = f.sum;
}

void MainWindow::write_totals() {
  std::array<double, 8> sums{};
  for (int i = 0; i < 8; ++i) sums[i] = rows[i].sum;
  Totals t = totals(sums, eth_price);
  total_balance_text.set_text(t.usd);
  total_balance_eth_text.set_text(t.eth);
}

void MainWindow::refresh() {
  // The flag also stops a call that does not come from the button.
  if (button_disabled) return;
  button_7.set_state("disabled");
  button_disabled = true;
  // The cooldown counts from the press and not from the answer, so a read that fails or takes long
  // does not keep the button off.
  after(timings().dashboard_cooldown_ms, [this] { enable_button(); });

  // The window keeps drawing while the prices and balances are read.
  std::shared_ptr<WalletEngine> wallet = engine_;
  // The worker holds its own share of the engine and nothing of the window; only the answer uses
  // `this`.
  tk::in_background<engine::PricesAndBalances>(
      *this, [wallet] { return wallet->get_prices1(); },
      [this](tk::Outcome<engine::PricesAndBalances>& r) {
        // Returns before anything is written, so the table and the totals keep their last figures.
        if (!r.ok()) {
          std::cout << "error" << std::endl;
          return;
        }
        show_refreshed(r.value());
      });
}

void MainWindow::show_refreshed(const engine::PricesAndBalances& fresh) {
  const engine::Balances balances{fresh.tokens, fresh.ether};
  for (int row : {kEth, kLink, kTusd, kUni, kUsdc, kShib, kWbtc, kUsdt}) {
    RowFill f = fill_row(row, row_price(row, fresh.token_prices, fresh.ether_price), row_balance(row, balances), error);
    if (row == kEth) eth_price = f.price;
    rows[row].price_text.set_text(f.price_text);
    rows[row].sum_text.set_text(f.value_text);
    // Written without a price too: the row then counts as 0 instead of leaving its old value in
    // the totals.
    rows[row].sum = f.sum;
  }
  // Balances do not depend on a price, so they are renewed even in a row that shows "N/A".
  for (int row : {kLink, kTusd, kUni, kUsdc, kShib, kWbtc, kEth, kUsdt}) {
    rows[row].balance_text.set_text(row_balance_text(row, balances));
  }
  write_totals();
}

void MainWindow::enable_button() {
  button_7.set_state("normal");
  button_disabled = false;
}

void MainWindow::copy_to_clipboard() { tk::clipboard_set(interp(), address); }

void MainWindow::log_out() { screens::log_out(controller()); }

}  // namespace corvelle::screens
