#pragma once
// The dashboard's asset table as data: the eight rows (Ether and seven tokens) with their names, icons, colours,
// where each finds its balance and price in the engine's lists, and the number form of each column; and the row
// and total rules that turn a price and a balance into the texts the dashboard writes.
#include <array>
#include <string>

#include "engine/wallet_values.h"

namespace corvelle::screens {

enum class PriceForm { fixed2, fixed6, shortest };

struct AssetRow {
  const char* name;            // name column
  const char* icon;            // icon file, centred at (365, 239 + 52 i)
  const char* balance_colour;  // balance column colour
  const char* ticker;          // written after the balance, with a leading blank
  int balance_places;          // decimals of the balance text
  PriceForm price_form;
  // Index into the PriceList and BalanceList (the USDT balance also adds the entry after it); -1 for Ether.
  int list_index;
  bool value_is_balance;  // USDT: the value is the balance alone (the price is shown but not used)
};

// Rows top to bottom (row i spans y 213 + 52 i to 265 + 52 i; odd rows are striped).
enum RowIndex { kEth = 0, kUsdt, kWbtc, kLink, kTusd, kUni, kUsdc, kShib };
extern const std::array<AssetRow, 8> kAssetRows;

// The balance of a row as a double, and its text ("0.500000 ETH", "3.7500 USDT").
double row_balance(int row, const engine::Balances& balances);
std::string row_balance_text(int row, const engine::Balances& balances);

// The price and value columns of one row and the row's value in US dollars. A price that is not a number gives
// "N/A" in both columns and a value of 0.
struct RowFill {
  bool ok = false;
  std::string price_text;
  std::string value_text;
  double sum = 0;
  double price = 0;  // the price used (0 after a failure)
};
RowFill fill_row(int row, const engine::Price& price, double balance, const std::string& error);
// The price a row shows: the Ether price for Ether, else the row's PriceList entry (missing entries: no price).
engine::Price row_price(int row, const engine::PriceList& prices, const engine::Price& ether_price);

// The top panel's totals from the row values, added in the order USDT, ETH, WBTC, SHIB, USDC, UNI, TUSD, LINK.
struct Totals {
  std::string usd;  // "1,234,567.89 USD"
  std::string eth;  // "~617.28 ETH", or "" when the Ether price is 0
};
Totals totals(const std::array<double, 8>& row_sums, double eth_price);

}  // namespace corvelle::screens
