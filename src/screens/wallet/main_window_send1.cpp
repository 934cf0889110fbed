#include "screens/wallet/main_window_send1.h"

#include <algorithm>
#include <exception>
#include <iostream>

#include "app/main_application.h"
#include "app/timings.h"
#include "engine/token_lists.h"
#include "engine/wallet_entry.h"
#include "eth/units.h"
#include "screens/chrome.h"
#include "screens/recipes.h"
#include "screens/wallet/number_text.h"
#include "tk/background.h"
#include "tk/toolkit.h"

namespace corvelle::screens {
namespace {

// What a token choice reads and shows: the token (its contract is the one estimates and transfers use, its
// decimals those the form takes), the contracts whose balances add up to the balance shown (USDT also counts a
// second contract), and the token's icon.
struct TokenChoice {
  const engine::KnownToken* token;
  std::vector<std::string> contracts;
  const char* icon;
};

const std::map<std::string, TokenChoice>& choices() {
  static const std::map<std::string, TokenChoice> table = [] {
    const std::map<std::string, const char*> icons = {{"USDT", "image_14.png"}, {"USDC", "image_17.png"},
                                                      {"UNI", "image_16.png"},  {"TUSD", "image_15.png"},
                                                      {"WBTC", "image_12.png"}, {"SHIB", "image_18.png"},
                                                      {"LINK", "image_13.png"}};
    std::map<std::string, TokenChoice> t;
    for (const engine::KnownToken& token : engine::known_tokens()) {
      std::vector<std::string> contracts{token.contract};
      if (token.symbol == "USDT") contracts.push_back("0x9ccfbc0615b7485ad956f54a3b727f7eefcad1ec");
      t[token.name] = TokenChoice{&token, contracts, icons.at(token.symbol)};
    }
    return t;
  }();
  return table;
}

const char* const kFirstToken = "USDC (USDC)";

// Two balances of one token held in two contracts, added exactly.
engine::TokenBalance add(const engine::TokenBalance& a, const engine::TokenBalance& b) {
  if (!a.read) return b;
  if (!b.read) return a;
  const unsigned d = std::max(a.decimals, b.decimals);
  auto scaled = [d](const engine::TokenBalance& t) {
    return t.units * boost::multiprecision::pow(eth::uint256(10), d - t.decimals);
  };
  return engine::TokenBalance{true, scaled(a) + scaled(b), d};
}

// The balance of one token, summed over the contracts that hold it (on a worker).
engine::TokenBalance token_total(WalletEngine& wallet, const std::vector<std::string>& contracts) {
  engine::TokenBalance total;
  for (const std::string& contract : contracts) total = add(total, wallet.get_balance_erc20(contract));
  return total;
}

// The balance as the number itself, in its shortest form; a balance that could not be read shows 0.
std::string balance_text(const engine::TokenBalance& b) { return b.read ? shortest(b.whole()) : "0"; }

}  // namespace

const std::vector<std::string>& MainWindowSend1::selector_values() {
  static const std::vector<std::string> values = {"Tether (USDT)",      "USDC (USDC)",      "Uniswap (UNI)",
                                                  "True USD (TUSD)",    "Wrapped BTC (WBTC)", "SHIBA INU (SHIB)",
                                                  "Chainlink Token (LINK)"};
  return values;
}

const std::map<std::string, std::string>& MainWindowSend1::tokens() {
  static const std::map<std::string, std::string> table = [] {
    std::map<std::string, std::string> t;
    for (const auto& [name, choice] : choices()) t[name] = choice.token->contract;
    return t;
  }();
  return table;
}

MainWindowSend1::MainWindowSend1(const tk::Widget& parent, app::MainApplication& controller)
    : Screen(parent, controller, "assets/frame4"), engine_(wallet_engine_for(controller)) {
  create_canvas();
  canvas_images(*this, {{"image_1.png", 682, 638}, {"image_2.png", 682, 31}, {"image_3.png", 307, 309},
                        {"image_4.png", 1063, 309}});
  SideBarArt art{"button_1.png", "image_5.png", "image_6.png", "button_2.png", "button_3.png", "button_4.png",
                 "button_5.png"};
  side_bar(*this, art, Section::Send);
  canvas_image(*this, "image_7.png", 150, 75);  // header image
  content_panel(*this, 572);
  canvas_image(*this, "image_8.png", 690, 211);  // token field
  image_14 = canvas_image(*this, choices().at(kFirstToken).icon, 556, 211);
  transfer_labels(*this);
  available = form_text(*this, 595, 319, "", colour::kGreen);

  TransferFields fields = transfer_fields(*this, "button_7.png", [this] { send_erc20_token(); },
                                          [this](const std::string& p) { return on_validate_input(p); });
  entry_1 = fields.amount;
  button_7 = fields.send;
  entry_2 = fields.recipient;
  recipient_.emplace(entry_2);
  app::MainApplication& shell = controller;
  tab_pair(*this, "button_8.png", [&shell] { shell.show_frame("MainWindowSend"); }, "button_9.png", {});
  button_11 = balance_refresh_button(*this, [this] { refresh(); });
  button_disabled = false;
  estimated_gas_text = MessageLine(form_text(*this, 540, 419, "", colour::kGreen));
  flow_.emplace(*this, timings().estimate_delay_ms, timings().seen_delay_ms, engine_, *recipient_,
                TransferFlow::Form{entry_1, button_7, estimated_gas_text, [this] { return asset(); },
                                   [this] { sent(); }, [this] { failed(); }});
  for (const tk::Entry& e : {entry_1, entry_2}) live_check(*this, e, [this] { check(); });

  read_initial_balances();
  for (const char* icon : {"image_12.png", "image_13.png", "image_14.png", "image_15.png", "image_16.png",
                           "image_17.png", "image_18.png"}) {
    load_images(icon);
  }
  // Loading the icons again replaced the first one; show the copy that is kept.
  image_14.set_image(images.at(choices().at(kFirstToken).icon));
  style_selector();
  const std::vector<tk::Obj> values(selector_values().begin(), selector_values().end());
  dropdown = tk::Combobox::create(
      canvas(), {{"-values", tk::Obj::list(values)}, {"-state", "readonly"}, {"-style", "TCombobox"}});
  dropdown.place(584, 192, 257, 39);
  dropdown.current(1);
  bind(dropdown, "<<ComboboxSelected>>", [this](const tk::Event&) { on_combobox_select(); });
}

void MainWindowSend1::style_selector() {
  tk::Interp& tcl = interp();
  // The themed-widget theme and the option database are the whole program's: the selector is the only themed
  // widget, and the history screen built before this one chose another theme.
  tk::theme_use(tcl, "classic");
  tk::option_add(tcl, "*TCombobox*Listbox*Background", "#121212");
  tk::option_add(tcl, "*TCombobox*Listbox*Foreground", "grey");
  tk::option_add(tcl, "*TCombobox*Listbox*selectBackground", "white");
  tk::option_add(tcl, "*TCombobox*Listbox*selectForeground", "#121212");
  tcl.call("ttk::style", "configure", "TCombobox", "-highlightbackground", "#121212");
  tcl.call("ttk::style", "configure", "TCombobox", "-bordercolor", "#121212", "-borderwidth", 0, "-highlightcolor",
           "#121212", "-fieldbackground", "#121212", "-selectborderwidth", 0);
  auto readonly = [](const char* colour) { return tk::Obj::list({"readonly", colour}); };
  tcl.call("ttk::style", "map", "TCombobox", "-fieldbackground", readonly("#121212"), "-selectbackground",
           readonly("#121212"), "-selectforeground", readonly("white"), "-background", readonly("white"),
           "-foreground", readonly("white"), "-lightcolor", readonly("#121212"), "-darkcolor", readonly("#121212"));
  tcl.call("ttk::style", "map", "TCombobox", "-arrowcolor",
           tk::Obj::list({"pressed", "#121212", "active", "#121212"}));
  const tk::Photo arrow = load_images("button_10.png");
  try {
    // The element joins the theme for the rest of the run; the first screen built makes it, from a picture that
    // lives as long as the shell (this screen may go, in a wallet entry that fails after it was built).
    tk::element_create_image(tcl, "TCombobox.downarrow", arrow);
    controller().adopt(std::make_unique<tk::Photo>(arrow));
  } catch (const std::exception&) {
    std::cout << "er" << std::endl;
  }
  // A flat field with the image arrow at its right edge and the value in the rest.
  using tk::Obj;
  Obj textarea = Obj::list({"Combobox.textarea", "-sticky", "nsew", "-border", "0"});
  Obj children = Obj::list({"TCombobox.downarrow", "-side", "right", "-sticky", "ns", "Combobox.padding", "-expand",
                            "1", "-sticky", "nsew", "-children", textarea});
  tcl.call("ttk::style", "layout", "TCombobox",
           Obj::list({"Combobox.field", "-sticky", "nsew", "-children", children}));
}

AssetRules MainWindowSend1::asset() const {
  // While the chosen token's balance is read nothing can be sent. Its decimals are the token table's, never a
  // node's answer.
  const engine::KnownToken& token = *choices().at(dropdown.get()).token;
  return AssetRules{token.contract, token.decimals, erc20_token_balance.read && !choosing_, eth_balance.wei, false};
}

bool MainWindowSend1::on_validate_input(const std::string& P) const {
  // The balance is summed in the finest decimals of its contracts; the amount is typed in the token's own.
  const unsigned decimals = choices().at(dropdown.get()).token->decimals;
  const engine::TokenBalance& b = erc20_token_balance;
  const eth::uint256 ceiling =
      b.decimals >= decimals ? b.units / boost::multiprecision::pow(eth::uint256(10), b.decimals - decimals)
                             : b.units * boost::multiprecision::pow(eth::uint256(10), decimals - b.decimals);
  return amount_allowed(P, decimals, ceiling);
}

void MainWindowSend1::check() { flow_->check(); }

void MainWindowSend1::send_erc20_token() { flow_->press(); }

void MainWindowSend1::sent() {
  // A hash: the transfer is on its way.
  form_reset();
  controller().show_frame("MainWindowSend3");
}

void MainWindowSend1::failed() {
  entry_1.set("");
  entry_2.set("");
  estimated_gas_text.show("Error!", colour::kError);
}

void MainWindowSend1::form_reset() {
  entry_1.set("");
  entry_2.set("");
  estimated_gas_text.set_text("");
  canvas().focus();
}

void MainWindowSend1::on_combobox_select() {
  const std::string token = dropdown.get();
  entry_1.set("");
  entry_2.set("");
  estimated_gas_text.set_text("");
  flow_->forget_quote();
  image_14.set_image(images.at(choices().at(token).icon));
  // Until the new token's balance arrives, nothing but zeros can be typed and Send stays off.
  erc20_token_balance = {};
  flow_->disable_send();
  read_choice(token, false);
  button_11.set_state("normal");
  button_disabled = false;
}

void MainWindowSend1::read_choice(const std::string& token, bool then_reset) {
  struct Read {
    engine::TokenBalance token;
    std::optional<engine::EtherBalance> ether;
    std::exception_ptr ether_failure;
  };
  choosing_ = true;
  const std::uint64_t read = ++balance_reads_;
  std::shared_ptr<WalletEngine> wallet = engine_;
  tk::in_background<Read>(
      *this,
      [wallet, contracts = choices().at(token).contracts] {
        Read r;
        try {
          r.token = token_total(*wallet, contracts);
        } catch (const std::exception&) {
          r.token = {};  // shown as 0: the token's own figures, never the previous token's
        }
        try {
          r.ether = wallet->get_balance();
        } catch (...) {
          r.ether_failure = std::current_exception();
        }
        return r;
      },
      [this, read, then_reset](tk::Outcome<Read>& r) {
        // Another choice, a refresh or a log-out came since, or a later wallet entry replaced this form.
        if (read != balance_reads_ || controller().frame("MainWindowSend1") != this) return;
        choosing_ = false;
        const Read& got = r.value();
        erc20_token_balance = got.token;
        available.set_text(balance_text(erc20_token_balance));
        if (then_reset) form_reset();
        // An Ether balance that cannot be read leaves the one held and goes to the background-error report.
        if (got.ether_failure) std::rethrow_exception(got.ether_failure);
        eth_balance = *got.ether;
        check();
      });
}

void MainWindowSend1::read_initial_balances() {
  // The balances the wallet entry read; a form built without them reads them itself.
  const engine::WalletEntryReads* reads = controller().entry_reads();
  const std::string& first = tokens().at(kFirstToken);
  erc20_token_balance = reads ? reads->token(first).get() : engine_->get_balance_erc20(first);
  available.set_text(balance_text(erc20_token_balance));
  try {
    eth_balance = reads ? reads->ether.get() : engine_->get_balance();
  } catch (const std::exception&) {
    eth_balance = {};
  }
}

void MainWindowSend1::refresh() {
  if (button_disabled) return;
  button_11.set_state("disabled");
  button_disabled = true;
  after(timings().refresh_cooldown_ms, [this] { enable_button(); });
  // The window keeps drawing while the balance is read. A failed read reaches the background-error report and
  // leaves the form as it was; a read overtaken by a token choice (or a later refresh) is dropped. A choice whose
  // balances are still being read is read again as a choice (its Ether balance too, a failure shows 0).
  const std::string token = dropdown.get();
  if (choosing_) {
    read_choice(token, true);
    return;
  }
  const std::uint64_t read = ++balance_reads_;
  std::shared_ptr<WalletEngine> wallet = engine_;
  tk::in_background<engine::TokenBalance>(
      *this, [wallet, contracts = choices().at(token).contracts] { return token_total(*wallet, contracts); },
      [this, read](tk::Outcome<engine::TokenBalance>& r) {
        const engine::TokenBalance& total = r.value();
        if (read != balance_reads_) return;
        erc20_token_balance = total;
        available.set_text(balance_text(erc20_token_balance));
        form_reset();
      });
}

void MainWindowSend1::enable_button() {
  button_11.set_state("normal");
  button_disabled = false;
}

void MainWindowSend1::log_out() {
  ++balance_reads_;  // what is still being read is for a wallet that is no longer open
  screens::log_out(controller());
}

}  // namespace corvelle::screens
