/*
 * Turns the engine's prices and balances into the texts and dollar values of the asset table. A
 * caller picks a price with row_price and a balance with row_balance, hands both to fill_row, and
 * gives the eight sums to totals. The functions keep no state; they share the row table, whose
 * order has to match RowIndex because a row number is used directly as its index.
 */
#include "screens/wallet/asset_table.h"

#include "screens/wallet/number_text.h"

namespace corvelle::screens {

const std::array<AssetRow, 8> kAssetRows = {{
    {"Ethereum (ETH)", "image_9.png", "#5F6DB5", "ETH", 6, PriceForm::fixed2, -1, false},
    {"Tether (USDT)", "image_10.png", "#1ACD8C", "USDT", 4, PriceForm::fixed2, 6, true},
    {"Wrapped BTC (WBTC)", "image_12.png", "#F09242", "WBTC", 6, PriceForm::shortest, 5, false},
    {"Chainlink Token (LINK)", "image_4.png", "#1B5AFE", "LINK", 4, PriceForm::shortest, 0, false},
    {"True USD (TUSD)", "image_5.png", "#1ACD8C", "TUSD", 4, PriceForm::fixed2, 1, false},
    {"Uniswap (UNI)", "image_6.png", "#FF007A", "UNI", 4, PriceForm::shortest, 2, false},
    {"USDC (USDC)", "image_7.png", "#2775CA", "USDC", 4, PriceForm::fixed2, 3, false},
    {"SHIBA INU (SHIB)", "image_8.png", "#FFA409", "SHIB", 4, PriceForm::fixed6, 4, false},
}};

namespace {

// An entry beyond the end of the list counts as 0.
double token_whole(const engine::BalanceList& list, std::size_t i) { return i < list.size() ? list[i].whole() : 0.0; }

std::string price_text(double price, PriceForm form) {
  switch (form) {
    case PriceForm::fixed2: return fixed(price, 2);
    case PriceForm::fixed6: return fixed(price, 6);
    case PriceForm::shortest: return shortest(price);
  }
  return {};
}

}  // namespace

double row_balance(int row, const engine::Balances& balances) {
  const AssetRow& r = kAssetRows.at(row);
  if (r.list_index < 0) return balances.ether.to_double();
  double balance = token_whole(balances.tokens, r.list_index);
  // USDT has list index 6, so its second balance is at 7: with 100 and 25 there the row holds 125,
  // and a list that ends at 6 gives 100.
  if (row == kUsdt) balance += token_whole(balances.tokens, r.list_index + 1);
  return balance;
}

std::string row_balance_text(int row, const engine::Balances& balances) {
  const AssetRow& r = kAssetRows.at(row);
  // Ether is exact: its text is rounded from the exact decimal, not from a double.
  std::string number = r.list_index < 0 ? balances.ether.fixed(r.balance_places)
                                        : fixed(row_balance(row, balances), r.balance_places);
  return number + " " + r.ticker;
}

engine::Price row_price(int row, const engine::PriceList& prices, const engine::Price& ether_price) {
  const AssetRow& r = kAssetRows.at(row);
  if (r.list_index < 0) return ether_price;
  if (static_cast<std::size_t>(r.list_index) < prices.size()) return prices[r.list_index];
  return engine::Price::none();
}

RowFill fill_row(int row, const engine::Price& price, double balance, const std::string& error) {
  const AssetRow& r = kAssetRows.at(row);
  RowFill f;
  // Returning here leaves ok false and both sum and price at 0, so the row adds nothing to the
  // totals.
  if (!price.is_number()) {
    f.price_text = error;
    f.value_text = error;
    return f;
  }
  f.ok = true;
  f.price = price.value;
  f.price_text = price_text(price.value, r.price_form) + " USD";
  // With a balance of 250 and a price of 0.99, USDT is worth 250.00 USD; a row that uses its price
  // would show 247.50 USD.
  f.sum = r.value_is_balance ? balance : price.value * balance;
  f.value_text = fixed(f.sum, 2) + " USD";
  return f;
}

Totals totals(const std::array<double, 8>& s, double eth_price) {
  // Doubles round at each addition, so another order could change the last digits.
  double total = s[kUsdt];
  for (int row : {kEth, kWbtc, kShib, kUsdc, kUni, kTusd, kLink}) total += s[row];
  Totals t;
  t.usd = grouped_fixed2(total) + " USD";
  // Avoids a division by zero. A total of 1,234,567.89 at a price of 2000 gives "~617.28 ETH".
  if (eth_price != 0) t.eth = "~" + fixed(total / eth_price, 2) + " ETH";
  return t;
}

}  // namespace corvelle::screens
