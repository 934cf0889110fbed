#include "screens/wallet/transfer_form.h"

#include "engine/token_lists.h"

#include <exception>
#include <iostream>
#include <stdexcept>

#include "eth/units.h"
#include "screens/recipes.h"
#include "screens/wallet/number_text.h"
#include "screens/wallet/wallet_engine.h"

namespace corvelle::screens {
namespace {

constexpr std::size_t kHead = 18;      // characters kept and compared at the start
constexpr std::size_t kTailFrom = 30;  // the shortened form keeps the text from here on
constexpr std::size_t kTail = 12;      // characters compared at the end

std::string_view head(std::string_view t) { return t.substr(0, kHead); }
std::string_view tail(std::string_view t) { return t.size() > kTail ? t.substr(t.size() - kTail) : t; }

// The field still shows `address`: its first 18 and last 12 characters are those of the address.
bool shows(std::string_view text, std::string_view address) {
  return tail(text) == tail(address) && head(text) == head(address);
}

}  // namespace

std::string shortened(std::string_view text) {
  std::string s(head(text));
  s += "...";
  if (text.size() > kTailFrom) s += text.substr(kTailFrom);
  return s;
}

std::optional<eth::uint256> amount_units(std::string_view text, unsigned decimals) {
  if (text.empty()) return std::nullopt;
  try {
    return eth::parse_units(text, decimals);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool amount_allowed(std::string_view text, unsigned decimals, const eth::uint256& ceiling) {
  if (text.empty()) return true;
  auto units = amount_units(text, decimals);
  return units && *units <= ceiling;
}

std::string fee_text(double fee_ether, const engine::Price& price) {
  std::string text = "Estimated fee: " + fixed(fee_ether, 6);
  if (price.is_number()) text += " ~ " + fixed(fee_ether * price.value, 2) + " USD";
  return text;
}

RecipientField::State RecipientField::judge(WalletEngine& engine) {
  const std::string text = entry_.get();
  if (text.empty()) return State::empty;
  if (engine.check_address(text)) {
    // A whole address is always the recipient, even one that begins and ends like the one held before.
    address_ = engine.to_checksum(text);
  } else if (!address_ || !shows(text, *address_)) {
    return State::invalid;
  }
  const std::string shown = shortened(*address_);
  if (text != shown) entry_.set(shown);
  return State::valid;
}

std::optional<RecipientAndAmount> judge_recipient_and_amount(RecipientField& recipient, WalletEngine& engine,
                                                             const tk::Entry& amount, unsigned decimals,
                                                             const std::string& contract, const MessageLine& message,
                                                             const SendButton& send) {
  RecipientField::State state = recipient.judge(engine);
  if (state == RecipientField::State::valid && engine::is_burn_recipient(*recipient.address(), contract)) {
    state = RecipientField::State::invalid;
  }
  switch (state) {
    case RecipientField::State::empty:
      send.set_enabled(false);
      message.set_text("");
      return std::nullopt;
    case RecipientField::State::invalid:
      message.show(kInvalidAddress, colour::kError);
      send.set_enabled(false);
      return std::nullopt;
    case RecipientField::State::valid:
      break;
  }
  std::optional<eth::uint256> units = amount_units(amount.get(), decimals);
  if (!units || *units == 0) {
    send.set_enabled(false);
    message.set_text("");
    return std::nullopt;
  }
  return RecipientAndAmount{*recipient.address(), *units};
}

void MessageLine::show(std::string_view text, std::string_view colour) const {
  item_.configure({{"-text", text}, {"-fill", colour}});
}

void MessageLine::set_text(std::string_view text) const { item_.set_text(text); }

SendButton::SendButton(Screen& s, const std::string& file, std::function<void()> command)
    : screen_(&s), file_(file) {
  button_ = image_button(s, file, {528, 439, 324, 48}, std::move(command), disabled_action());
  set_enabled(false);
}

void SendButton::set_enabled(bool enabled) const { set_action_state(*screen_, button_, file_, enabled); }

TransferFields transfer_fields(Screen& s, const std::string& send_file, std::function<void()> send,
                               std::function<bool(const std::string&)> allowed) {
  const Place amount_at{541, 269, 248, 42};
  const Place recipient_at{541, 369, 248, 42};
  TransferFields f;
  canvas_image(s, "image_10.png", 690, 291);
  entry_background(s, "entry_1.png", amount_at);
  // The form's own type: Tk's default entry font is too wide for a shortened recipient, whose start would then
  // scroll out of sight.
  const tk::Options type = {{"-font", medium(12).tcl()}};
  f.amount = field_entry(s, amount_at);
  f.amount.configure(type);
  amount_validation(s, f.amount, std::move(allowed));
  canvas_image(s, "image_11.png", 690, 391);
  f.send = SendButton(s, send_file, std::move(send));
  entry_background(s, "entry_2.png", recipient_at);
  f.recipient = field_entry(s, recipient_at);
  f.recipient.configure(type);
  return f;
}

tk::CanvasText form_text(Screen& s, double x, double y, std::string_view text, std::string_view colour) {
  return canvas_text(s, x, y, text, medium(12), colour);
}

void transfer_labels(Screen& s) {
  form_text(s, 541, 171, "Token", colour::kLabel);
  form_text(s, 541, 251, "Amount", colour::kLabel);
  form_text(s, 541, 349, "Send to", colour::kLabel);
  form_text(s, 541, 319, "Available:", colour::kGreen);
}

tk::Button balance_refresh_button(Screen& s, std::function<void()> refresh) {
  tk::Button b = image_button(s, "button_11.png", {820, 283, 16, 16}, std::move(refresh),
                              ButtonLook{colour::kPanel, std::nullopt, std::string(colour::kPanel)});
  attach_tooltip(s, b, "Refresh available balance");
  return b;
}

}  // namespace corvelle::screens
