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
// - One intent moves money at most once: the engine journals and settles every transfer (engine::Engine::transfer);
//   the form shows what the engine found: sent, an earlier transfer that went (or went in place of the one
//   reported, or never went) or is on its way, one that may have been sent, a node behind itself or too slow to
//   answer the press in time, a refusal with the node's reason (naming an earlier transfer whose bytes went
//   again), or "Error!" when nothing is known; and tells the engine what the user saw, so that an outcome nobody
//   saw is told at the next press.
// - An outcome counts as seen only once what shows it (the sent page, or the form's message line) has stayed in
//   view for a moment (Timings::seen_delay_ms) after it was drawn. A log-out or a closed window before then, a
//   link or tab that leaves it, an edit of the form or another press leave it unseen, for the next press to tell.
// - A form belongs to the wallet entry in which it was built: once that entry has ended (log-out) it starts no
//   estimate, renewal or transfer, and a late answer changes nothing on screen.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/transfer_intent.h"
#include "engine/wallet_values.h"
#include "screens/wallet/transfer_form.h"
#include "tk/background.h"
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

class Screen;

class TransferFlow {
 public:
  struct Form {
    tk::Entry amount;
    SendButton send;
    MessageLine message;
    std::function<AssetRules()> asset;
    std::function<void()> sent;    // the transfer is on its way: empty the form, show the sent page
    std::function<void()> failed;  // nothing is known of it: say so ("Error!")
  };
  // `screen`: the form's own screen, which owns the flow's timers and work.
  TransferFlow(Screen& screen, int estimate_delay_ms, int seen_delay_ms, std::shared_ptr<WalletEngine> engine,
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

  // Where the form stands. Exactly one at a time:
  enum class Phase {
    idle,        // the form is not complete (or the balance cannot pay): Send is off
    waiting,     // complete, no quote for it yet: an estimate starts once typing pauses
    estimating,  // an estimate for `subject` is under way
    ready,       // a quote for exactly what the form shows: Send is on
    renewing,    // Send found the quote aged: a new one for `subject` is under way, and goes out at once if its
                 // fee is not above the fee shown
    sending,     // a transfer of `subject` is under way; the form may change, but nothing starts until it ends
    ended,       // the form's wallet entry has ended: nothing starts, no answer is shown
  };
  const std::optional<FeeQuote>& quote() const { return quote_; }
  bool in_flight() const { return phase_ == Phase::sending || phase_ == Phase::renewing; }

 private:
  struct Estimated {
    engine::FeeEstimate estimate;
    engine::Price price;
  };
  struct Judged {
    engine::TransferIntent intent;
    eth::uint256 amount;  // base units
  };
  bool entry_ended();
  std::optional<Judged> judge();
  void enter(Phase phase, std::optional<engine::TransferIntent> subject = std::nullopt);
  void apply(const FeeQuote& q, const Judged& judged, const AssetRules& asset);
  void wait_for_pause(const engine::TransferIntent& intent);
  void estimate(const engine::TransferIntent& intent, Phase phase, const eth::uint256& fee_shown);
  void estimated(tk::Outcome<Estimated>& r, const engine::TransferIntent& intent, Phase phase,
                 const eth::uint256& fee_shown, QuoteClock::time_point started);
  void send(const engine::TransferIntent& intent, const engine::FeeEstimate& quote);
  void answer(tk::Outcome<engine::TransferResult>& r);
  // Shows an outcome that leaves the form as it is, until the form changes.
  void tell(const std::string& text);

  // What the user sees of the form's outcomes: the screen on top and, while that is the form, its message line.
  struct Sight {
    const Screen* top = nullptr;
    std::string message;
    bool operator==(const Sight&) const = default;
  };
  Sight sight() const;
  // `result` was just shown, on a page of its own (on_page) or on the form's message line: it counts as seen once
  // the window has drawn it and it has stayed in view for a moment.
  void watch(const engine::TransferResult& result, bool on_page);
  // The moment is over: seen if the user still sees it as it was shown, else taken away unseen.
  void moment_over();
  // The user's next action came first (a press that goes ahead): what was in view was not seen.
  void cut_short();
  // The user has seen `result`: the engine's journal learns it.
  void seen(const engine::TransferResult& result);

  Screen& screen_;
  int estimate_delay_ms_;
  int seen_delay_ms_;
  std::shared_ptr<WalletEngine> engine_;
  RecipientField& recipient_;
  Form form_;
  tk::Timer pause_;
  const std::uint64_t entry_;  // the wallet entry the form belongs to
  // An outcome shown and not yet seen, with how it was in view then; its timer waits for the window to be idle
  // (drawn), then for the moment it must stay in view. Both die with the form's screen (a log-out).
  struct InView {
    engine::TransferResult result;
    Sight shown_as;
  };
  std::optional<InView> in_view_;
  tk::Timer moment_;

  Phase phase_ = Phase::idle;
  std::optional<engine::TransferIntent> subject_;  // what the phase is about (waiting .. sending)
  std::optional<engine::TransferIntent> shown_;    // what the form holds now, when it is complete
  std::optional<FeeQuote> quote_;                  // the quote last made
  std::string lowered_to_;                         // the amount the fee reserve last wrote
  int lowerings_ = 0;
  bool checking_ = false;  // re-entry guard: lowering the amount judges the form from inside check()
};

// What the form says of a press whose transfer did not go, where more is known than the plain "Error!".
std::string earlier_went_text(const engine::TransferIntent& earlier);
std::string went_instead_text(const engine::TransferIntent& went, const engine::TransferIntent& told_went);
std::string earlier_pending_text(const engine::TransferIntent& earlier);
std::string may_have_gone_text(const engine::TransferIntent& earlier);
std::string never_went_text(const engine::TransferIntent& earlier);
std::string not_sent_text(const engine::TransferIntent& pressed, const std::string& reason);
std::string earlier_not_sent_text(const engine::TransferIntent& earlier, const std::string& reason);
inline constexpr const char* kJournalUnreadable = "Transfer records unreadable, try again!";
inline constexpr const char* kNodeBehind = "Node is behind, try again!";
inline constexpr const char* kNodeTooSlow = "Node too slow, try again!";

}  // namespace corvelle::screens
