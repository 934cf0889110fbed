#pragma once
// The dashboard: the wallet's total value in US dollars and in ether, the own address (shortened, with a copy
// button), a refresh button under a cooldown, and the asset table of Ether and the seven tokens. It shows the
// balances its wallet entry read (a dashboard built without them reads them itself) with the prices fetched at
// start-up; only a refresh shows current prices.
#include <array>
#include <memory>
#include <string>

#include "screens/screen.h"
#include "screens/wallet/wallet_engine.h"
#include "tk/widget.h"

namespace corvelle::screens {

class MainWindow : public Screen {
 public:
  MainWindow(const tk::Widget& parent, app::MainApplication& controller);

  // Re-reads every price and balance (on a worker) and then rewrites the table and the totals; nothing while
  // the cooldown runs.
  void refresh();
  // The end of the refresh cooldown.
  void enable_button();
  // The full address onto the clipboard.
  void copy_to_clipboard();
  void log_out();

  // The three kept texts of an asset row and its value in US dollars (0 after a failure).
  struct Row {
    tk::CanvasText price_text, balance_text, sum_text;
    double sum = 0;
  };
  // Rows by the asset table's index (Ether first).
  std::array<Row, 8> rows;

  const std::string error = "N/A";
  std::string address;
  double eth_price = 0;
  tk::Button button_7;  // refresh
  bool button_disabled = false;
  tk::CanvasText total_balance_eth_text, total_balance_text;

 private:
  void stripe(int row);
  void name_and_price(int row, bool with_name = true, bool with_price = true);
  // Balance text and value item, then the price and value columns (a price that is no number shows "N/A").
  void fill(int row, const engine::Balances& balances, const engine::Price& price);
  void write_totals();
  // A refresh's answer: every row and both totals rewritten.
  void show_refreshed(const engine::PricesAndBalances& fresh);

  std::shared_ptr<WalletEngine> engine_;
};

}  // namespace corvelle::screens
