// The dashboard: the asset table and totals for prices and balances of every kind (numbers in each number form,
// "N/A", no price, failed balance reads), the same through a refresh, the refresh cooldown, the address and its
// copy, and a wallet entry whose balances cannot be read.
#include <array>

#include "gui/wallet_fixture.h"

namespace corvelle::test {
namespace {

using screens::MainWindow;

// What one table row shows, compared as finished text, so rounding, decimals, unit and "N/A" all
// count. The defaulted comparison needs every member equal.
struct RowTexts {
  std::string price, balance, value;
  bool operator==(const RowTexts&) const = default;
};
// Lets a failed EXPECT_EQ print the three texts of a row instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const RowTexts& r) {
  return os << "{" << r.price << " | " << r.balance << " | " << r.value << "}";
}

// Rows by the table's order: ETH, USDT, WBTC, LINK, TUSD, UNI, USDC, SHIB.
enum { ETH, USDT, WBTC, LINK, TUSD, UNI, USDC, SHIB };
// PriceList and BalanceList positions.
enum { P_LINK, P_TUSD, P_UNI, P_USDC, P_SHIB, P_WBTC, P_USDT, P_USDT2 };

// One set of inputs with the texts expected for it. Prices hold seven entries and balances eight,
// because P_USDT2 is a position for balances only. An empty total_eth means that the line in Ether
// must be blank.
struct Case {
  const char* name;
  engine::PriceList prices;
  engine::Price ether_price;
  engine::Balances balances;
  // Keyed by the table's row order, not by the list positions used for prices and balances: WBTC
  // is row 2 here but position 5 there. Rows left out are not compared.
  std::map<int, RowTexts> rows;  // rows checked
  std::string total, total_eth;
};

// Starts from eight zero tokens and replaces the ones named, so a case lists only what matters to
// it. Keys must be the P_ positions 0 to 7, since they index the vector unchecked.
engine::Balances balances(std::map<int, engine::TokenBalance> tokens, engine::EtherBalance eth) {
  engine::Balances b{engine::BalanceList(8, token("0", 18)), eth};
  for (auto& [i, t] : tokens) b.tokens[i] = t;
  return b;
}

// Two different kinds of missing price. The cases below expect both to look the same in the Ether
// row: "N/A" for price and value, and no total in Ether.
const engine::Price kNA = engine::Price::not_available();
const engine::Price kNone = engine::Price::none();

std::vector<Case> cases() {
  std::vector<Case> c;
  // Both USDT balances share one row: 1.5 + 2.25 = 3.75. The values add up to about 21549.10, and
  // divided by the Ether price of 2000 that gives 10.77. The Ether balance 0.0000015 has to round
  // up to 0.000002 at six decimals.
  c.push_back({"every number form",
               {usd(14), usd(1.0001), usd(0.00001), usd(0.99985), usd(0.0000091), usd(43000.5), usd(1)},
               usd(2000),
               balances({{P_LINK, token("2", 18)},
                         {P_TUSD, token("3", 18)},
                         {P_UNI, token("100000", 18)},
                         {P_USDC, token("4", 6)},
                         {P_SHIB, token("1000000", 18)},
                         {P_WBTC, token("0.5", 8)},
                         {P_USDT, token("1.5", 6)},
                         {P_USDT2, token("2.25", 6)}},
                        ether("0.0000015")),
               {{ETH, {"2000.00 USD", "0.000002 ETH", "0.00 USD"}},
                {USDT, {"1.00 USD", "3.7500 USDT", "3.75 USD"}},
                {WBTC, {"43000.5 USD", "0.500000 WBTC", "21500.25 USD"}},
                {LINK, {"14.0 USD", "2.0000 LINK", "28.00 USD"}},
                {TUSD, {"1.00 USD", "3.0000 TUSD", "3.00 USD"}},
                {UNI, {"1e-05 USD", "100000.0000 UNI", "1.00 USD"}},
                {USDC, {"1.00 USD", "4.0000 USDC", "4.00 USD"}},
                {SHIB, {"0.000009 USD", "1000000.0000 SHIB", "9.10 USD"}}},
               "21,549.10 USD",
               "~10.77 ETH"});
  // Rows without a price keep their balance but add nothing to the total: 100 for Ether and 2 for
  // TUSD make 102, with the 7 USDT left out. 102 / 100 gives the 1.02 ETH.
  c.push_back({"token prices N/A, also USDT whose value is its balance",
               {kNA, usd(1), usd(1), usd(1), usd(1), usd(1), kNA},
               usd(100),
               balances({{P_LINK, token("5", 18)}, {P_TUSD, token("2", 18)}, {P_USDT, token("7", 6)}}, ether("1")),
               {{LINK, {"N/A", "5.0000 LINK", "N/A"}},
                {USDT, {"N/A", "7.0000 USDT", "N/A"}},
                {TUSD, {"1.00 USD", "2.0000 TUSD", "2.00 USD"}},
                {ETH, {"100.00 USD", "1.000000 ETH", "100.00 USD"}}},
               "102.00 USD",
               "~1.02 ETH"});
  // The token total survives a missing Ether price; only the conversion to Ether has nothing to
  // divide by and stays blank.
  c.push_back({"Ether price N/A", engine::PriceList(7, usd(1)), kNA,
               balances({{P_USDC, token("3", 6)}}, ether("2")),
               {{ETH, {"N/A", "2.000000 ETH", "N/A"}}, {USDC, {"1.00 USD", "3.0000 USDC", "3.00 USD"}}},
               "3.00 USD", ""});
  c.push_back({"no Ether price", engine::PriceList(7, usd(1)), kNone, balances({}, ether("2")),
               {{ETH, {"N/A", "2.000000 ETH", "N/A"}}}, "0.00 USD", ""});
  // A price of 0 is still a price, so the row shows "0.00 USD" rather than "N/A". The total in
  // Ether is blank all the same, as it would mean dividing by zero.
  c.push_back({"Ether price 0", engine::PriceList(7, usd(1)), usd(0), balances({}, ether("2")),
               {{ETH, {"0.00 USD", "2.000000 ETH", "0.00 USD"}}}, "0.00 USD", ""});
  // No rows are listed, so this checks the totals alone: thousands separators, and 1234567.891 /
  // 2000 = 617.28.
  c.push_back({"a large total", engine::PriceList(7, usd(1)), usd(2000),
               balances({{P_USDT, token("1234567.891", 6)}}, ether("0")), {}, "1,234,567.89 USD", "~617.28 ETH"});
  // Unread token balances are expected as zeros with their row's usual decimals, not as "N/A". The
  // Ether balance 0.0000005 shows as 0.000000.
  c.push_back({"every row failed and balances unread", engine::PriceList(7, kNA), kNA,
               {engine::BalanceList(8, unread()), ether("0.0000005")},
               {{ETH, {"N/A", "0.000000 ETH", "N/A"}},
                {WBTC, {"N/A", "0.000000 WBTC", "N/A"}},
                {USDT, {"N/A", "0.0000 USDT", "N/A"}}},
               "0.00 USD", ""});
  return c;
}

class Dashboard : public WalletTest {
 protected:
  RowTexts row(MainWindow& w, int i) {
    return {text(w.rows[i].price_text), text(w.rows[i].balance_text), text(w.rows[i].sum_text)};
  }
  // Both totals are compared in every case, even when the case lists no rows.
  void expect_case(MainWindow& w, const Case& c) {
    for (const auto& [i, expected] : c.rows) EXPECT_EQ(row(w, i), expected) << "row " << i;
    EXPECT_EQ(text(w.total_balance_text), c.total);
    EXPECT_EQ(text(w.total_balance_eth_text), c.total_eth);
  }
};

TEST_F(Dashboard, RowsAndTotalsFollowThePricesAndBalancesWhenBuiltAndWhenRefreshed) {
  start();
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    wallet.start_prices = c.prices;
    wallet.start_ether_price = c.ether_price;
    wallet.balances = c.balances;
    // Built directly in the shell's container rather than by a wallet entry, so each case gets a
    // fresh dashboard that goes away at the end of its pass.
    MainWindow built(app().container(), app());
    expect_case(built, c);

    // The same values fetched by a refresh of a dashboard that showed something else.
    wallet.start_prices = engine::PriceList(7, usd(3));
    // With 9 LINK and 9 ETH at 3 USD each, any text the refresh failed to replace would stand out
    // against the expected case.
    wallet.start_ether_price = usd(3);
    wallet.balances = balances({{P_LINK, token("9", 18)}}, ether("9"));
    wallet.fresh = {c.prices, c.balances.tokens, c.ether_price, c.balances.ether};
    MainWindow refreshed(app().container(), app());
    refreshed.refresh();
    // The fetched values arrive through the event loop, so the texts may be compared only after
    // the background work has drained.
    gui.drain();
    expect_case(refreshed, c);
    // Each balance keeps its row's colour.
    EXPECT_EQ(fill(refreshed.rows[LINK].balance_text), "#1B5AFE");
    EXPECT_EQ(fill(refreshed.rows[ETH].balance_text), "#5F6DB5");
  }
}

TEST_F(Dashboard, ShowsTheAddressShortAndCopiesItWhole) {
  sign_in();
  MainWindow& w = dashboard();
  EXPECT_EQ(w.address, kOwn);
  auto shown = w.canvas().call("find", "withtag", "all").to_list();
  bool found = false;
  for (const auto& id : shown) {
    // Tk raises an error when an item without a -text option, such as an image, is asked for it,
    // so other item types are skipped first.
    if (w.canvas().call("type", id).str() != "text") continue;
    if (w.canvas().call("itemcget", id, "-text").str() == "0x5aAeb6053F3E94C9...eAed") found = true;
  }
  EXPECT_TRUE(found) << "the first 18 characters, \"...\" and the last 4";

  // Puts a known other text on the clipboard, so that finding the address there proves this click
  // copied it.
  tk::clipboard_set(gui.interp(), "something else");
  tk::Widget copy = widget_over(gui, w, 929, 77);
  gui.click(copy);
  EXPECT_EQ(gui.clipboard(), kOwn);
  EXPECT_EQ(tooltip_text(copy), "Copy address");
  EXPECT_EQ(tooltip_text(w.button_7), "Refresh. Wait 30sec to refresh again.");
}

TEST_F(Dashboard, RefreshWaitsOutItsCooldownAfterTheAcceptedClick) {
  sign_in();
  MainWindow& w = dashboard();
  wallet.fresh.ether = ether("4");
  gui.click(w.button_7);
  gui.drain();
  EXPECT_EQ(wallet.prices1_calls, 1);
  EXPECT_EQ(state(w.button_7), "disabled");
  EXPECT_EQ(text(w.rows[ETH].balance_text), "4.000000 ETH");
  // Calling refresh() directly shows that the cooldown holds in the method itself and not just
  // through the disabled button: the call count stays at 1.
  w.refresh();  // a click on the disabled button would not even reach it
  EXPECT_EQ(wallet.prices1_calls, 1);
  // The dashboard's cooldown has a length of its own in fast_timings(), so a result of 1 means
  // exactly one timer of that length was waiting.
  EXPECT_EQ(expire(gui, w, fast_timings().dashboard_cooldown_ms), 1) << "the dashboard's own cooldown";
  EXPECT_EQ(state(w.button_7), "normal");
  gui.click(w.button_7);
  gui.drain();
  EXPECT_EQ(wallet.prices1_calls, 2);
}

// A failed fetch must leave the old texts in place, print one "error" line and still use up the
// cooldown, which is why the button is expected to be disabled afterwards.
TEST_F(Dashboard, AFailedRefreshChangesNothingAndTheNextOneWorks) {
  wallet.balances.ether = ether("1");
  sign_in();
  MainWindow& w = dashboard();
  const std::string before = text(w.total_balance_text);
  wallet.fail_prices = true;
  testing::internal::CaptureStdout();
  gui.click(w.button_7);
  gui.drain();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "error\n");
  EXPECT_EQ(text(w.total_balance_text), before);
  EXPECT_EQ(text(w.rows[ETH].balance_text), "1.000000 ETH");
  EXPECT_EQ(state(w.button_7), "disabled");

  wallet.fail_prices = false;
  wallet.fresh.ether = ether("3");
  // The button is still disabled from the failed attempt; without ending that cooldown the next
  // click would do nothing.
  ASSERT_EQ(expire(gui, w, fast_timings().dashboard_cooldown_ms), 1);
  gui.click(w.button_7);
  gui.drain();
  EXPECT_EQ(text(w.rows[ETH].balance_text), "3.000000 ETH");
}

TEST_F(Dashboard, ANewWalletEntryShowsTheStartUpPricesAgain) {
  wallet.balances.ether = ether("1");
  // Uses real 50 ms timers, so the cooldown started by the refresh comes due while the event loop
  // runs after log-out.
  start(short_timings());
  sign_in();
  // Differs from the start-up prices, so the new dashboard's 2000.00 USD cannot be a leftover of
  // the refreshed 3000.00 USD.
  wallet.fresh = {engine::PriceList(7, usd(5)), wallet.balances.tokens, usd(3000), ether("1")};
  dashboard().refresh();
  gui.drain();
  EXPECT_EQ(text(dashboard().rows[ETH].price_text), "3000.00 USD");
  screens::log_out(app());
  gui.settle();
  // The old dashboard's cooldown ends after it is gone; nothing may reach it.
  gui.run_for(after_short_timers);
  sign_in();
  EXPECT_EQ(text(dashboard().rows[ETH].price_text), "2000.00 USD");
  EXPECT_EQ(state(dashboard().button_7), "normal");
}

// The wallet entry is all or nothing: add_frames() returns false, the registry keeps only the
// onboarding screens, and the sign-in screen stays on top.
TEST_F(Dashboard, BalancesThatCannotBeReadStopTheWalletEntry) {
  start();
  wallet.fail_balances = true;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(app().add_frames());
  std::string out = testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "error\n");
  EXPECT_EQ(app().frames().size(), kOnboardingKeys.size());
  EXPECT_EQ(visible(), "Window");
}

}  // namespace
}  // namespace corvelle::test
