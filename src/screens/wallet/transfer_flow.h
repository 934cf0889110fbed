#pragma once
// The one transfer flow behind both transfer forms: from what the entries hold to a fee shown and Send enabled,
// and from a press of Send to the sent page. What differs between the forms (the asset, its decimals and
// contract, the balance, the fee reserve, what a failure does to the form) is data the form hands in.
//
// - The window never waits on the network: an estimate starts once typing has paused (Timings::estimate_delay_ms)
//   and runs on a worker with the Ether price of its fee text; a reply for a form that changed meanwhile is
//   dropped. A transfer runs on a worker too; Send stays disabled while it is in flight.
// - Send is enabled only while a quote made for exactly the recipient, amount and token shown is held.
// - A quote older than 60 s is renewed before anything is signed; the renewed one goes out at once only when
//   its fee is not above the fee shown, else it is shown and waits for a new press.
// - The fee shown is the most a transfer costs: when the node's gas price rose, nothing is signed, a new
//   estimate is shown and the form waits for a new press.
// - Bytes a press left unsettled (the node may hold them) go with the next press (engine::Engine::transfer),
//   so one intent moves money at most once.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/transfer_intent.h"
#include "engine/wallet_values.h"
#include "screens/wallet/transfer_form.h"
#include "tk/owner.h"

namespace corvelle::screens {

using QuoteClock = std::chrono::steady_clock;
// How old a quote may be when Send signs with it.
inline constexpr std::chrono::seconds kQuoteLifetime{60};
// Tests: the clock quotes are aged by (nullptr: the steady clock again).
void set_quote_clock(std::function<QuoteClock::time_point()> clock);

// One fee estimate and what it was made for.
struct FeeQuote {
  engine::TransferIntent intent;
  engine::FeeEstimate estimate;
  std::string text;  // the fee text shown for it
  QuoteClock::time_point made_at;
};

// What the flow needs to know of the asset a form sends, read when it judges the form.
struct AssetRules {
  std::string contract;          // "" for Ether
  unsigned decimals = 18;
  bool balance_read = true;      // false: the balance could not be read; nothing can be sent
  eth::uint256 ether_balance;    // what pays the fee (and, for Ether, the amount)
  // Ether: one and a half fees must stay in the wallet beside the amount; an amount that leaves less is
  // lowered so that they do. Tokens: the Ether balance must cover the fee.
  bool fee_reserve = false;
};

class TransferFlow {
 public:
  struct Form {
    tk::Entry amount;
    SendButton send;
    MessageLine message;
    std::function<AssetRules()> asset;
    std::function<void()> sent;    // the transfer is on its way: empty the form, show the sent page
    std::function<void()> failed;  // it is not (or not known to be): say so
  };
  TransferFlow(tk::Owner& owner, int estimate_delay_ms, std::shared_ptr<WalletEngine> engine,
               RecipientField& recipient, Form form);

  // Judges the form as its entries hold it now (no network): a held quote for exactly it enables Send,
  // anything else disables it and, for a complete form, starts an estimate once typing pauses.
  void check();
  // A press of Send.
  void press();
  // Forgets the quote (another token was chosen).
  void forget_quote();
  // Disables Send until the form is judged again (the form is left through its menu).
  void disable_send();

  const std::optional<FeeQuote>& quote() const { return quote_; }
  bool in_flight() const { return sending_; }

 private:
  struct Estimated {
    engine::FeeEstimate estimate;
    engine::Price price;
  };
  struct Judged {
    engine::TransferIntent intent;
    eth::uint256 amount;  // base units
  };
  std::optional<Judged> judge();
  void apply(const FeeQuote& q, const Judged& judged, const AssetRules& asset);
  void estimate(const engine::TransferIntent& intent, bool then_send, const eth::uint256& fee_shown);
  void send(const engine::TransferIntent& intent, const engine::FeeEstimate& quote);
  void answer(engine::TransferResult& result, const engine::TransferIntent& intent);
  void failed();

  tk::Owner& owner_;
  int estimate_delay_ms_;
  std::shared_ptr<WalletEngine> engine_;
  RecipientField& recipient_;
  Form form_;
  tk::Timer pause_;

  std::optional<engine::TransferIntent> shown_;      // what the form holds now, when it is complete
  std::optional<FeeQuote> quote_;                    // the quote last made
  std::optional<engine::TransferIntent> estimating_; // the intent of the estimate in flight
  std::optional<engine::TransferIntent> ready_;      // what Send submits while the form is valid
  std::optional<engine::SignedTransfer> unsettled_;  // what the last press left unsettled
  std::string lowered_to_;                           // the amount the fee reserve last wrote
  int lowerings_ = 0;
  bool checking_ = false;
  bool sending_ = false;
};

}  // namespace corvelle::screens
