#include "screens/wallet/transfer_flow.h"

#include <exception>
#include <iostream>

#include "eth/units.h"
#include "screens/recipes.h"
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

TransferFlow::TransferFlow(tk::Owner& owner, int estimate_delay_ms, std::shared_ptr<WalletEngine> engine,
                           RecipientField& recipient, Form form)
    : owner_(owner),
      estimate_delay_ms_(estimate_delay_ms),
      engine_(std::move(engine)),
      recipient_(recipient),
      form_(std::move(form)),
      pause_(owner) {}

void TransferFlow::disable_send() {
  ready_.reset();
  form_.send.set_enabled(false);
}

void TransferFlow::forget_quote() {
  quote_.reset();
  estimating_.reset();  // its answer is for a form that is gone
}

std::optional<TransferFlow::Judged> TransferFlow::judge() {
  const AssetRules asset = form_.asset();
  auto judged = judge_recipient_and_amount(recipient_, *engine_, form_.amount, asset.decimals, form_.message,
                                           form_.send);
  if (!judged) return std::nullopt;
  return Judged{{judged->to, eth::format_units(judged->amount, asset.decimals), asset.contract}, judged->amount};
}

void TransferFlow::check() {
  Reentry guard(checking_);
  if (guard.busy()) return;
  ready_.reset();
  shown_.reset();
  if (form_.amount.get() != lowered_to_) lowerings_ = 0;
  std::optional<Judged> judged = judge();
  const AssetRules asset = form_.asset();
  if (!judged || !asset.balance_read) {
    pause_.cancel();
    disable_send();
    return;
  }
  shown_ = judged->intent;
  if (quote_ && quote_->intent == judged->intent) {
    apply(*quote_, *judged, asset);
    return;
  }
  // No quote for this form yet: one is asked for once typing pauses.
  disable_send();
  if (estimating_ == judged->intent) return;
  const engine::TransferIntent intent = judged->intent;
  if (estimate_delay_ms_ <= 0) {
    pause_.cancel();
    estimate(intent, false, 0);
    return;
  }
  pause_.start(estimate_delay_ms_, [this, intent] {
    if (shown_ == intent && estimating_ != intent) estimate(intent, false, 0);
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
      disable_send();
      return;
    }
  } else if (fee > balance) {
    form_.message.show(kBalanceTooLow, colour::kError);
    disable_send();
    return;
  }
  form_.message.show(q.text, colour::kGreen);
  ready_ = judged.intent;
  form_.send.set_enabled(!sending_);
}

void TransferFlow::estimate(const engine::TransferIntent& intent, bool then_send, const eth::uint256& fee_shown) {
  estimating_ = intent;
  const QuoteClock::time_point started = now();
  std::shared_ptr<WalletEngine> engine = engine_;
  tk::in_background<Estimated>(
      owner_,
      [engine, intent] {
        Estimated e{engine->estimate_transfer(intent), engine::Price::none()};
        if (e.estimate.ok) e.price = engine->get_current_ether_price();
        return e;
      },
      [this, intent, then_send, fee_shown, started](tk::Outcome<Estimated>& r) {
        if (estimating_ != intent) return;  // the form was reset or another token chosen meanwhile
        estimating_.reset();
        if (shown_ != intent) return;  // made for a form that changed meanwhile
        if (!r.ok() || !r.value().estimate.ok) {
          std::cout << "Error: " << (r.ok() ? "no fee could be estimated" : what(r.failure())) << std::endl;
          quote_.reset();
          form_.message.show(kFeeEstimateFailed, colour::kError);
          disable_send();
          return;
        }
        const Estimated& e = r.value();
        quote_ = FeeQuote{intent, e.estimate, fee_text(e.estimate.fee_ether(), e.price), started};
        check();
        // A renewed quote goes out at once only when it costs no more than the fee the user saw.
        if (then_send && ready_ == intent && !sending_ && quote_ && quote_->estimate.fee_wei <= fee_shown) {
          send(intent, quote_->estimate);
        }
      });
}

void TransferFlow::press() {
  if (sending_) return;
  check();
  if (!ready_ || !quote_ || quote_->intent != *ready_) return;
  const engine::TransferIntent intent = *ready_;
  if (now() - quote_->made_at > kQuoteLifetime) {
    const eth::uint256 fee_shown = quote_->estimate.fee_wei;
    quote_.reset();
    disable_send();
    estimate(intent, true, fee_shown);
    return;
  }
  send(intent, quote_->estimate);
}

void TransferFlow::send(const engine::TransferIntent& intent, const engine::FeeEstimate& quote) {
  sending_ = true;
  form_.send.set_enabled(false);
  std::shared_ptr<WalletEngine> engine = engine_;
  const std::optional<engine::SignedTransfer> earlier = unsettled_;
  tk::in_background<engine::TransferResult>(
      owner_, [engine, intent, quote, earlier] { return engine->transfer(intent, quote, earlier); },
      [this, intent](tk::Outcome<engine::TransferResult>& r) {
        sending_ = false;
        if (!r.ok()) {
          // Refused before anything could reach the node: what an earlier press left stays as it was.
          failed();
          return;
        }
        answer(r.value(), intent);
      });
}

void TransferFlow::failed() {
  form_.failed();
  // A form still showing what was pressed may be pressed again (with the bytes left unsettled, if any).
  form_.send.set_enabled(ready_.has_value());
}

void TransferFlow::answer(engine::TransferResult& result, const engine::TransferIntent& intent) {
  using Status = engine::TransferResult::Status;
  unsettled_ = result.unsettled;
  switch (result.status) {
    case Status::sent:
      unsettled_.reset();
      form_.sent();
      return;
    case Status::price_rose:
      // Nothing was signed: estimate again, show the new fee and wait for a new press.
      quote_.reset();
      disable_send();
      if (shown_ == intent) estimate(intent, false, 0);
      return;
    case Status::failed:
      failed();
      return;
  }
}

}  // namespace corvelle::screens
