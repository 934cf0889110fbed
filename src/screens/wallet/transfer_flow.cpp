#include "screens/wallet/transfer_flow.h"

#include <exception>
#include <iostream>

#include "app/main_application.h"
#include "engine/token_lists.h"
#include "eth/units.h"
#include "net/printable.h"
#include "screens/recipes.h"
#include "screens/screen.h"
#include "screens/wallet/wallet_engine.h"
#include "tk/background.h"

namespace corvelle::screens {
namespace {

std::function<QuoteClock::time_point()>& quote_clock() {
  static std::function<QuoteClock::time_point()> clock;
  return clock;
}

QuoteClock::time_point now() { return quote_clock() ? quote_clock()() : QuoteClock::now(); }

// One and a half times the fee, rounded up to a whole wei.
eth::uint256 fee_reserve(const eth::uint256& fee) { return (fee * 3 + 1) / 2; }

// Rounds of lowering the amount when the fee changes between estimates; more means the fee never settles.
constexpr int kReserveRounds = 3;

constexpr const char* kBalanceTooLow = "ETH balance is too low";

std::string what(const std::exception_ptr& e) {
  try {
    if (e) std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
  }
  return "no fee could be estimated";
}

}  // namespace

void set_quote_clock(std::function<QuoteClock::time_point()> clock) { quote_clock() = std::move(clock); }

namespace {

// "0.1 ETH": the amount and its asset.
std::string amount_text(const engine::TransferIntent& t) { return t.amount + " " + engine::asset_symbol(t.contract); }

// "0.1 ETH to 0x9858...da94": amount, asset and recipient, short enough for the message line.
std::string transfer_text(const engine::TransferIntent& t) {
  const std::string& to = t.to;
  const std::string recipient = to.size() > 12 ? to.substr(0, 6) + "..." + to.substr(to.size() - 4) : to;
  return amount_text(t) + " to " + recipient;
}

}  // namespace

std::string earlier_went_text(const engine::TransferIntent& earlier) {
  return "Earlier transfer of " + amount_text(earlier) + " went";
}

std::string earlier_pending_text(const engine::TransferIntent& earlier) {
  return "Earlier transfer of " + amount_text(earlier) + " is pending";
}

std::string may_have_gone_text(const engine::TransferIntent& earlier) {
  return amount_text(earlier) + " may have been sent";
}

std::string went_instead_text(const engine::TransferIntent& went, const engine::TransferIntent& told_went) {
  return transfer_text(went) + " went, not " + amount_text(told_went);
}

std::string never_went_text(const engine::TransferIntent& earlier) { return transfer_text(earlier) + " never went"; }

std::string not_sent_text(const engine::TransferIntent& pressed, const std::string& reason) {
  return amount_text(pressed) + " not sent: " + reason;
}

std::string earlier_not_sent_text(const engine::TransferIntent& earlier, const std::string& reason) {
  return "Earlier " + not_sent_text(earlier, reason);
}

TransferFlow::TransferFlow(Screen& screen, int estimate_delay_ms, int seen_delay_ms,
                           std::shared_ptr<WalletEngine> engine, RecipientField& recipient, Form form)
    : screen_(screen),
      estimate_delay_ms_(estimate_delay_ms),
      seen_delay_ms_(seen_delay_ms),
      engine_(std::move(engine)),
      recipient_(recipient),
      form_(std::move(form)),
      pause_(screen),
      entry_(engine_->current_entry()),
      moment_(screen) {}

bool TransferFlow::entry_ended() {
  if (phase_ != Phase::ended && engine_->current_entry() != entry_) {
    pause_.cancel();
    phase_ = Phase::ended;
    subject_.reset();
  }
  return phase_ == Phase::ended;
}

void TransferFlow::enter(Phase phase, std::optional<engine::TransferIntent> subject) {
  phase_ = phase;
  subject_ = std::move(subject);
  form_.send.set_enabled(phase_ == Phase::ready);
}

void TransferFlow::disable_send() {
  if (phase_ == Phase::ready || phase_ == Phase::waiting) enter(Phase::idle);
  form_.send.set_enabled(false);
}

void TransferFlow::forget_quote() {
  quote_.reset();
  pause_.cancel();
  // An estimate under way is for a form that is gone: its answer finds the flow idle and is dropped.
  if (phase_ == Phase::estimating || phase_ == Phase::waiting || phase_ == Phase::ready) enter(Phase::idle);
}

std::optional<TransferFlow::Judged> TransferFlow::judge() {
  const AssetRules asset = form_.asset();
  auto judged = judge_recipient_and_amount(recipient_, *engine_, form_.amount, asset.decimals, asset.contract,
                                           form_.message, form_.send);
  if (!judged) return std::nullopt;
  return Judged{{judged->to, eth::format_units(judged->amount, asset.decimals), asset.contract, entry_, ""},
                judged->amount};
}

void TransferFlow::check() {
  Reentry guard(checking_);
  if (guard.busy()) return;
  if (entry_ended()) {
    form_.send.set_enabled(false);
    return;
  }
  shown_.reset();
  if (form_.amount.get() != lowered_to_) lowerings_ = 0;
  std::optional<Judged> judged = judge();
  const AssetRules asset = form_.asset();
  if (judged && asset.balance_read) shown_ = judged->intent;
  // While a transfer or a renewal is under way the form is only judged: what it holds is looked at again when
  // the answer is in.
  if (phase_ == Phase::sending || phase_ == Phase::renewing) {
    form_.send.set_enabled(false);
    return;
  }
  if (!shown_) {
    pause_.cancel();
    if (phase_ != Phase::estimating) enter(Phase::idle);
    form_.send.set_enabled(false);
    return;
  }
  if (quote_ && quote_->intent == *shown_) {
    apply(*quote_, *judged, asset);
    return;
  }
  // No quote for this form yet: one is asked for once typing pauses.
  if (phase_ == Phase::estimating && subject_ == shown_) {
    form_.send.set_enabled(false);
    return;
  }
  wait_for_pause(*shown_);
}

void TransferFlow::wait_for_pause(const engine::TransferIntent& intent) {
  enter(Phase::waiting, intent);
  if (estimate_delay_ms_ <= 0) {
    pause_.cancel();
    estimate(intent, Phase::estimating, 0);
    return;
  }
  pause_.start(estimate_delay_ms_, [this, intent] {
    if (!entry_ended() && phase_ == Phase::waiting && subject_ == intent && shown_ == intent) {
      estimate(intent, Phase::estimating, 0);
    }
  });
}

void TransferFlow::apply(const FeeQuote& q, const Judged& judged, const AssetRules& asset) {
  const eth::uint256& fee = q.estimate.fee_wei;
  const eth::uint256& balance = asset.ether_balance;
  if (asset.fee_reserve) {
    const eth::uint256 reserve = fee_reserve(fee);
    if (judged.amount > balance || reserve > balance - judged.amount) {
      // Too little would be left for the fee. Lower the amount so that the reserve stays in the wallet, while
      // that leaves something to send; otherwise keep what was typed and say why nothing can go.
      if (reserve < balance && lowerings_ < kReserveRounds) {
        ++lowerings_;
        lowered_to_ = eth::format_units(balance - reserve, asset.decimals);
        form_.amount.set(lowered_to_);
        checking_ = false;  // judge the lowered amount as a new form
        check();
        return;
      }
      form_.message.show(kBalanceTooLow, colour::kError);
      enter(Phase::idle);
      return;
    }
  } else if (fee > balance) {
    form_.message.show(kBalanceTooLow, colour::kError);
    enter(Phase::idle);
    return;
  }
  form_.message.show(q.text, colour::kGreen);
  enter(Phase::ready, judged.intent);
}

void TransferFlow::estimate(const engine::TransferIntent& intent, Phase phase, const eth::uint256& fee_shown) {
  enter(phase, intent);
  const QuoteClock::time_point started = now();
  std::shared_ptr<WalletEngine> engine = engine_;
  tk::in_background<Estimated>(
      screen_,
      [engine, intent] {
        Estimated e{engine->estimate_transfer(intent), engine::Price::none()};
        if (e.estimate.ok) e.price = engine->get_current_ether_price();
        return e;
      },
      [this, intent, phase, fee_shown, started](tk::Outcome<Estimated>& r) {
        estimated(r, intent, phase, fee_shown, started);
      });
}

void TransferFlow::estimated(tk::Outcome<Estimated>& r, const engine::TransferIntent& intent, Phase phase,
                             const eth::uint256& fee_shown, QuoteClock::time_point started) {
  // Another estimate, a changed token, a reset or a log-out came meanwhile.
  if (entry_ended() || phase_ != phase || subject_ != intent) return;
  enter(Phase::idle);
  if (shown_ != intent) {
    // Made for a form that changed meanwhile: a complete form is judged again. One that is not complete was
    // judged at its last change; judging it again would only wipe what the form said since (the token form's
    // "Error!" after a failed press emptied it).
    if (shown_) check();
    return;
  }
  if (!r.ok() || !r.value().estimate.ok) {
    // The failure may quote the node: one printable line.
    std::cout << "Error: " << net::printable(r.ok() ? "no fee could be estimated" : what(r.failure())) << std::endl;
    quote_.reset();
    form_.message.show(kFeeEstimateFailed, colour::kError);
    form_.send.set_enabled(false);
    return;
  }
  const Estimated& e = r.value();
  quote_ = FeeQuote{intent, e.estimate, fee_text(e.estimate.fee_ether(), e.price), started};
  check();
  // A renewed quote goes out at once only when it costs no more than the fee the user saw.
  if (phase == Phase::renewing && phase_ == Phase::ready && subject_ == intent &&
      quote_->estimate.fee_wei <= fee_shown) {
    send(intent, quote_->estimate);
  }
}

void TransferFlow::press() {
  if (entry_ended() || phase_ == Phase::sending || phase_ == Phase::renewing) return;
  check();
  if (phase_ != Phase::ready || !quote_ || !subject_ || quote_->intent != *subject_) return;
  cut_short();
  const engine::TransferIntent intent = *subject_;
  if (now() - quote_->made_at > kQuoteLifetime) {
    const eth::uint256 fee_shown = quote_->estimate.fee_wei;
    quote_.reset();
    estimate(intent, Phase::renewing, fee_shown);
    return;
  }
  send(intent, quote_->estimate);
}

void TransferFlow::send(const engine::TransferIntent& intent, const engine::FeeEstimate& quote) {
  enter(Phase::sending, intent);
  std::shared_ptr<WalletEngine> engine = engine_;
  tk::in_background<engine::TransferResult>(
      screen_, [engine, intent, quote] { return engine->transfer(intent, quote); },
      [this](tk::Outcome<engine::TransferResult>& r) { answer(r); });
}

void TransferFlow::tell(const std::string& text) {
  check();
  form_.message.show(text, colour::kError);
}

TransferFlow::Sight TransferFlow::sight() const {
  const Screen* top = screen_.controller().on_top();
  return {top, top == &screen_ ? form_.message.text() : std::string()};
}

void TransferFlow::watch(const engine::TransferResult& result, bool on_page) {
  if (!result.shown) return;
  const Sight now = sight();
  // Said on a form the user had left while the press was under way: nobody saw it.
  if (!on_page && now.top != &screen_) {
    engine_->outcome_unseen(result);
    return;
  }
  if (seen_delay_ms_ <= 0) {
    seen(result);
    return;
  }
  in_view_ = InView{result, now};
  // Idle first: whatever the user asked for meanwhile (a log-out, the window closed) is handled before, and the
  // window has drawn what shows the outcome. Then the moment it must stay in view.
  moment_.start_idle([this] { moment_.start(seen_delay_ms_, [this] { moment_over(); }); });
}

void TransferFlow::moment_over() {
  if (!in_view_) return;
  InView v = std::move(*in_view_);
  in_view_.reset();
  if (!entry_ended() && sight() == v.shown_as) {
    seen(v.result);
  } else {
    engine_->outcome_unseen(v.result);
  }
}

void TransferFlow::cut_short() {
  if (!in_view_) return;
  moment_.cancel();
  engine_->outcome_unseen(in_view_->result);
  in_view_.reset();
}

void TransferFlow::seen(const engine::TransferResult& result) {
  engine_->outcome_shown(result);
  std::shared_ptr<WalletEngine> engine = engine_;
  tk::in_background<bool>(
      screen_,
      [engine] {
        engine->record_shown();
        return true;
      },
      [](tk::Outcome<bool>& written) {
        // Not written now: the next press writes it, and a restart before then tells it once more.
        if (!written.ok()) {
          std::cout << "Error: what the form showed could not be written to the transfer journal" << std::endl;
        }
      });
}

void TransferFlow::answer(tk::Outcome<engine::TransferResult>& r) {
  using Status = engine::TransferResult::Status;
  // The entry ended while the transfer was under way: the journal holds it, and this form shows nothing.
  if (entry_ended() || phase_ != Phase::sending || !subject_) return;
  const engine::TransferIntent pressed = *subject_;
  enter(Phase::idle);
  if (!r.ok()) {
    // Refused before anything was signed.
    check();
    form_.failed();
    return;
  }
  engine::TransferResult& result = r.value();
  switch (result.status) {
    case Status::sent:
      form_.sent();
      break;
    case Status::price_rose:
      // Nothing was signed: estimate again, show the new fee and wait for a new press.
      quote_.reset();
      check();
      break;
    case Status::earlier_sent:
      tell(earlier_went_text(*result.earlier));
      break;
    case Status::earlier_pending:
      tell(earlier_pending_text(*result.earlier));
      break;
    case Status::went_instead:
      tell(went_instead_text(*result.earlier, *result.told_went));
      break;
    case Status::may_have_been_sent:
      tell(may_have_gone_text(*result.earlier));
      break;
    case Status::never_went:
      tell(never_went_text(*result.earlier));
      break;
    case Status::not_sent:
      // Bytes of an earlier transfer that went again are named, never the pressed one, which was not signed.
      tell(result.earlier ? earlier_not_sent_text(*result.earlier, result.reason) : not_sent_text(pressed, result.reason));
      break;
    case Status::journal_unreadable:
      tell(kJournalUnreadable);
      break;
    case Status::node_behind:
      tell(kNodeBehind);
      break;
    case Status::timed_out:
      tell(kNodeTooSlow);
      break;
    case Status::unknown:
      check();
      form_.failed();
      break;
  }
  watch(result, result.status == Status::sent);
}

}  // namespace corvelle::screens
