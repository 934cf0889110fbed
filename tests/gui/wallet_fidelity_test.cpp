// The five wallet screens as a wallet entry builds them: every canvas text, image and rectangle and every placed
// widget compared with a table of what each screen draws, written down from the screens' layouts (not read off
// the code). The texts that show data are those of a fixed engine state: Ether 0.5 at 2000 USD, every token
// balance 0 at a price of 1 USD, 12.5 USDC.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/screen_layout.h"
#include "gui/wallet_fixture.h"

namespace corvelle::test {
namespace {

using namespace layout;

// The side bar of the signed-in frame in its usual order: panel, log-out button, foot image, separator, top
// image, the four menu buttons (the dashboard interleaves its own; see below).
struct SideBarFiles {
  std::string log_out, foot, top;
};
void add_side_bar(Layout& l, const SideBarFiles& f) {
  l.rect(0, 0, 300, 720, kPanel).widget(button(f.log_out, 80, 633, 67, 15)).image(f.foot, 149, 688);
  l.rect(53.5, 665.5, 245, 666, kLabelGrey).image(f.top, 148.96484375, 70);
  l.widget(button("button_2.png", 78, 236, 106, 20)).widget(button("button_3.png", 78, 279, 106, 20));
  l.widget(button("button_4.png", 79, 322, 106, 20)).widget(button("button_5.png", 78, 365, 106, 20));
}
void add_send_tabs(Layout& l, const std::string& ether_tab, const std::string& token_tab) {
  l.widget(button(ether_tab, 334, 68, 350, 37)).widget(button(token_tab, 696, 68, 350, 37));
}

// One asset row of the dashboard: name, price, balance and value texts at y 232 + 52 i.
struct Row {
  int i;
  std::string name, price, balance, value, balance_colour;
  double y() const { return 232 + 52.0 * i; }
  void stripe(Layout& l) const { l.rect(320, 213 + 52.0 * i, 1060, 265 + 52.0 * i, kStripe); }
  void name_text(Layout& l) const { l.text(name, 395, y(), medium(12), kWhite); }
  void price_text(Layout& l) const { l.text(price, 586, y(), medium(12), kWhite); }
  void balance_and_value(Layout& l) const {
    l.text(balance, 745, y(), medium(12), balance_colour).text(value, 904, y(), medium(12), kWhite);
  }
  void texts(Layout& l) const {
    name_text(l);
    price_text(l);
    balance_and_value(l);
  }
};
const Row kEthRow{0, "Ethereum (ETH)", "2000.00 USD", "0.500000 ETH", "1000.00 USD", "#5F6DB5"};
const Row kUsdtRow{1, "Tether (USDT)", "1.00 USD", "0.0000 USDT", "0.00 USD", "#1ACD8C"};
const Row kWbtcRow{2, "Wrapped BTC (WBTC)", "1.0 USD", "0.000000 WBTC", "0.00 USD", "#F09242"};
const Row kLinkRow{3, "Chainlink Token (LINK)", "1.0 USD", "0.0000 LINK", "0.00 USD", "#1B5AFE"};
const Row kTusdRow{4, "True USD (TUSD)", "1.00 USD", "0.0000 TUSD", "0.00 USD", "#1ACD8C"};
const Row kUniRow{5, "Uniswap (UNI)", "1.0 USD", "0.0000 UNI", "0.00 USD", "#FF007A"};
const Row kUsdcRow{6, "USDC (USDC)", "1.00 USD", "0.0000 USDC", "0.00 USD", "#2775CA"};
const Row kShibRow{7, "SHIBA INU (SHIB)", "1.000000 USD", "0.0000 SHIB", "0.00 USD", "#FFA409"};

// The dashboard in its own creation order: the rows are filled LINK, TUSD, UNI, USDC, SHIB, then the top panel,
// then WBTC, ETH, USDT, the column heads and the totals; the side bar is interleaved with them.
Layout dashboard_layout() {
  Layout l;
  l.image("image_1.png", 540, 360).rect(0, 0, 300, 720, kPanel).image("image_2.png", 148.9647216796875, 70);
  l.widget(button("button_1.png", 78, 236, 106, 20)).widget(button("button_2.png", 80, 633, 67, 15));
  l.image("image_3.png", 149, 688);
  l.widget(button("button_3.png", 78, 279, 106, 20)).widget(button("button_4.png", 79, 322, 106, 20));
  l.rect(320, 178, 1060, 629, kPanel);
  kLinkRow.stripe(l);
  kLinkRow.texts(l);
  l.image("image_4.png", 365, 395);
  kTusdRow.texts(l);
  l.image("image_5.png", 365, 447);
  kUniRow.stripe(l);
  kUniRow.name_text(l);
  l.image("image_6.png", 365, 499);
  kUniRow.price_text(l);
  kUniRow.balance_and_value(l);
  kUsdcRow.texts(l);
  l.image("image_7.png", 365, 551);
  kShibRow.stripe(l);
  kShibRow.texts(l);
  l.image("image_8.png", 365, 603);
  l.rect(320, 178, 1060, 213, kStripe).rect(320, 24, 1060, 118, kPanel);  // header strip, top panel
  l.text("Wallet balance", 350, 46, regular(12), kLabelGrey).text("Your address", 745, 46, regular(12), kLabelGrey);
  l.text("0x5aAeb6053F3E94C9...eAed", 745, 72, regular(12), kWhite);
  l.text("Active Assets", 350, 142, medium(16), kWhite).text("Name", 350, 189, regular(12), kLabelGrey);
  kWbtcRow.texts(l);
  l.image("image_9.png", 365, 239);
  kEthRow.texts(l);
  kUsdtRow.stripe(l);
  kUsdtRow.texts(l);
  l.image("image_10.png", 365, 291);
  l.text("Price", 586, 189, regular(12), kLabelGrey).text("My Balance", 745, 189, regular(12), kLabelGrey);
  l.text("Value", 904, 189, regular(12), kLabelGrey).image("image_11.png", 150, 75);
  l.widget(button("button_5.png", 78, 365, 106, 20)).widget(button("button_6.png", 921, 69, 16, 16));
  l.widget(button("button_7.png", 570, 69, 16, 16));
  l.rect(689, 34, 690, 107, "#242424").image("image_12.png", 365, 343);  // top-panel divider, WBTC icon
  l.rect(53.5, 665.5, 245, 666, kLabelGrey);                             // side-bar separator
  l.text("~0.50 ETH", 500, 73, regular(12), kLabelGrey).text("1,000.00 USD", 350, 64, medium(20), kWhite);
  return l;
}

// The two transfer forms share their frame, fields and texts; the fixed asset or the token selector, the
// artwork of the buttons and the panel's bottom differ.
struct Form {
  double panel_bottom;
  std::string send_picture, ether_tab, token_tab;
  std::string available;
};
// The Send button starts disabled and shows the disabled variant of its picture ("_2"), drawn in the disabled
// palette: Tk would otherwise stipple the enabled picture, which reads as an active button.
Layout transfer_form_layout(const Form& f, bool ether) {
  Layout l;
  l.image("image_1.png", 682, 638).image("image_2.png", 682, 31).image("image_3.png", 307, 309);
  l.image("image_4.png", 1063, 309);
  add_side_bar(l, {"button_1.png", "image_5.png", "image_6.png"});
  l.image("image_7.png", 150, 75).rect(320, 48, 1060, f.panel_bottom, kPanel).image("image_8.png", 690, 211);
  if (ether) {
    l.text("Ethereum (ETH)", 584, 204, medium(12), kWhite).image("image_9.png", 556, 211);
  } else {
    l.image("image_17.png", 556, 211);  // the USDC icon: the selector starts on USDC
  }
  l.text("Token", 541, 171, medium(12), kLabelGrey).text("Amount", 541, 251, medium(12), kLabelGrey);
  l.text("Send to", 541, 349, medium(12), kLabelGrey).text("Available:", 541, 319, medium(12), kGreen);
  l.text(f.available, 595, 319, medium(12), kGreen);
  l.image("image_10.png", 690, 291).image("entry_1.png", 665, 291).widget(entry(541, 269, 248, 42));
  l.image("image_11.png", 690, 391).widget(button(f.send_picture, 528, 439, 324, 48));
  l.image("entry_2.png", 665, 391).widget(entry(541, 369, 248, 42));
  add_send_tabs(l, f.ether_tab, f.token_tab);
  l.text("", 540, 419, medium(12), kGreen).widget(button("button_11.png", 820, 283, 16, 16));
  if (!ether) l.widget({"TCombobox", "", 584, 192, 257, 39});
  return l;
}

// The Ether and token sent pages are twins: frame, send tabs, three message images and a dashboard link.
Layout sent_page_layout() {
  Layout l;
  l.image("image_1.png", 540, 360);
  add_side_bar(l, {"button_1.png", "image_2.png", "image_3.png"});
  l.image("image_4.png", 150, 75).rect(320, 48, 1060, 568, kPanel);
  l.image("image_5.png", 690, 248).image("image_6.png", 690, 369).image("image_7.png", 690, 427);
  add_send_tabs(l, "button_6.png", "button_7.png");
  l.widget(button("button_8.png", 641, 461, 96, 14));
  return l;
}

class WalletFidelity : public WalletTest {};

TEST_F(WalletFidelity, EveryScreenDrawsItsLayout) {
  wallet.balances.ether = ether("0.5");
  wallet.token_balances[kUsdc] = token("12.5", 6);
  sign_in();

  const Table table = {
      {"MainWindow", dashboard_layout()},
      {"MainWindowSend",
       transfer_form_layout({568, "button_6_2.png", "button_7.png", "button_8.png", "0.500000 ETH ~ 1000.00 USD"},
                            true)},
      {"MainWindowSend1", transfer_form_layout({572, "button_7_2.png", "button_8.png", "button_9.png", "12.5"}, false)},
      {"MainWindowSend2", sent_page_layout()},
      {"MainWindowSend3", sent_page_layout()},
  };
  expect_screens(app(), table);
}

}  // namespace
}  // namespace corvelle::test
