#pragma once
// The pieces the Ether and the token transfer forms draw and judge alike: the recipient field that shows an
// accepted address in shortened form, the amount rule, the fee text, the message line, the Send button and the
// first steps of judging a form. What a form does with a judged form (quotes, estimates, presses of Send and
// their outcomes) is the transfer flow's (transfer_flow.h).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/wallet_values.h"
#include "eth/uint256.h"
#include "tk/widget.h"

namespace corvelle::screens {

class Screen;
class WalletEngine;

// The shortened form of a recipient: its first 18 characters, "...", and its characters from index 30 on.
std::string shortened(std::string_view text);

// Whether the amount entry may hold `text`: empty, or ASCII digits with at most one point and at least one digit,
// no more digits after the point than the asset has decimals, and a value not above `ceiling` (base units).
bool amount_allowed(std::string_view text, unsigned decimals, const eth::uint256& ceiling);
// The amount of a non-empty text that amount_allowed accepts, in base units; nothing for any other text.
std::optional<eth::uint256> amount_units(std::string_view text, unsigned decimals);

// "Estimated fee: 0.000441 ~ 0.88 USD"; without the dollar part when the price is not a number.
std::string fee_text(double fee_ether, const engine::Price& price);

// The recipient field. An address typed or pasted in full (one that passes the address test) becomes the
// recipient, in its EIP-55 form, and the field shows it shortened. While the field shows that shortened form the
// recipient stays; an edit of the shortened form that keeps its first 18 and last 12 characters is undone.
class RecipientField {
 public:
  enum class State { empty, invalid, valid };

  explicit RecipientField(tk::Entry entry) : entry_(std::move(entry)) {}

  // Judges the field's text now; a newly accepted address is rewritten into its shortened form.
  State judge(WalletEngine& engine);
  // The accepted recipient in full; kept until another one is accepted.
  const std::optional<std::string>& address() const { return address_; }
  const tk::Entry& entry() const { return entry_; }

 private:
  tk::Entry entry_;
  std::optional<std::string> address_;
};

// The message line under the recipient field.
class MessageLine {
 public:
  MessageLine() = default;
  explicit MessageLine(tk::CanvasText item) : item_(std::move(item)) {}
  // A text in a colour.
  void show(std::string_view text, std::string_view colour) const;
  // A new text in the colour the line already has.
  void set_text(std::string_view text) const;
  std::string text() const { return item_.text(); }
  const tk::CanvasText& item() const { return item_; }

 private:
  tk::CanvasText item_;
};

// A Send button, an action button whose disabled picture is its file's own (set_action_state).
class SendButton {
 public:
  SendButton() = default;
  SendButton(Screen& s, const std::string& file, std::function<void()> command);
  void set_enabled(bool enabled) const;
  const tk::Button& button() const { return button_; }

 private:
  Screen* screen_ = nullptr;
  tk::Button button_;
  std::string file_;
};

// The widgets both transfer forms draw alike, in this order: the amount field (frame "image_10.png", background
// "entry_1.png", entry_1 with key validation by `allowed`, a comma taken for the point: amount_validation), the
// recipient field frame ("image_11.png"), the Send button (disabled, 324x48 at (528, 439)), the recipient field's
// background ("entry_2.png") and entry_2.
struct TransferFields {
  tk::Entry amount;
  SendButton send;
  tk::Entry recipient;
};
TransferFields transfer_fields(Screen& s, const std::string& send_file, std::function<void()> send,
                               std::function<bool(const std::string&)> allowed);
// The four labels of both forms: "Token", "Amount", "Send to" in grey and "Available:" in green.
void transfer_labels(Screen& s);
// A text of the form at (x, y): "SFProDisplay Medium" 12 px.
tk::CanvasText form_text(Screen& s, double x, double y, std::string_view text, std::string_view colour);
// The refresh button of both forms (16x16 at (820, 283)) with its tooltip "Refresh available balance".
tk::Button balance_refresh_button(Screen& s, std::function<void()> refresh);

// The first steps of judging a form, alike on both: the recipient (an empty field clears the message line, one
// that is not an address, or one that would burn what it is sent (the zero address, the token's own contract),
// says "Invalid Address" in red) and the amount (none or zero clears the message line).
// Send goes off for each of these. What a form that passes them holds:
struct RecipientAndAmount {
  std::string to;       // EIP-55
  eth::uint256 amount;  // base units
};
std::optional<RecipientAndAmount> judge_recipient_and_amount(RecipientField& recipient, WalletEngine& engine,
                                                             const tk::Entry& amount, unsigned decimals,
                                                             const std::string& contract, const MessageLine& message,
                                                             const SendButton& send);

inline constexpr const char* kInvalidAddress = "Invalid Address";
inline constexpr const char* kFeeEstimateFailed = "Fee estimate failed!";

// Guards a handler against the changes it makes itself: while one runs, a nested call sees `busy`.
class Reentry {
 public:
  explicit Reentry(bool& flag) : flag_(flag), busy_(flag) { flag_ = true; }
  ~Reentry() {
    if (!busy_) flag_ = false;
  }
  Reentry(const Reentry&) = delete;
  Reentry& operator=(const Reentry&) = delete;
  bool busy() const { return busy_; }

 private:
  bool& flag_;
  bool busy_;
};

}  // namespace corvelle::screens
