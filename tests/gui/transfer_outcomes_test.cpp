// What a press of Send can end in besides the sent page, on both transfer forms: an earlier transfer that went
// (or went in place of the one reported, or never went), one that may have gone, a refusal with the node's reason,
// a journal that cannot be read just now, a node behind the chain or too slow, and "Error!" for a form that changed
// while its press was under way; what becomes of a press still under way when its wallet entry ends (the token
// form outlives the log-out); and when the user counts as having seen an outcome.
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "gui/wallet_fixture.h"

namespace corvelle::test {
namespace {

using Status = engine::TransferResult::Status;

constexpr const char* kRed = "#D03939";
constexpr const char* kGreen = "#1ACD8D";

// One of the two forms: its screen, the page a sent transfer pulls up, and the asset it sends.
struct FormKind {
  const char* key;
  const char* sent_page;
  std::string contract;
  std::string symbol;
};
const FormKind kEtherForm{"MainWindowSend", "MainWindowSend2", "", "ETH"};
const FormKind kTokenForm{"MainWindowSend1", "MainWindowSend3", kUsdc, "USDC"};  // its first token

// A form's widgets as the tests drive them.
struct Form {
  tk::Entry amount, recipient;
  tk::Button send;
  screens::MessageLine message;
};

engine::TransferResult answer(Status status, std::optional<engine::TransferIntent> earlier = std::nullopt,
                              std::string reason = "", std::optional<engine::TransferIntent> told_went = std::nullopt) {
  engine::TransferResult r;
  r.status = status;
  r.earlier = std::move(earlier);
  r.reason = std::move(reason);
  r.told_went = std::move(told_went);
  if (status == Status::sent) r.hash = "0x" + std::string(64, 'c');
  // What the journal learns once a form shows it (the engine gives it for every outcome it keeps a record of).
  if (status != Status::not_sent && status != Status::journal_unreadable && status != Status::node_behind &&
      status != Status::timed_out) {
    r.shown = engine::ShownOutcome{kOwn, 0, "0x" + std::string(64, 'c'), "told"};
  }
  return r;
}

// An earlier transfer of this wallet, of another recipient, amount and (maybe) asset than the form's.
engine::TransferIntent earlier(std::string amount, std::string contract) {
  return {kBob, std::move(amount), std::move(contract), 1, kOwn};
}

class TransferOutcomes : public WalletTest {
 protected:
  TransferOutcomes() {
    wallet.balances.ether = ether("1");
    wallet.token_balances[kUsdc] = token("100", 6);
    // The fee depends on the amount, so that a fee for a changed form shows as such.
    wallet.estimator = [](const std::string&, const std::string& amount, const std::string&) {
      return estimate(21000, amount == "0.3" ? "30" : "21");
    };
    screens::set_quote_clock([this] { return clock_now; });
    // Each press takes the next answer (nullopt: refused before anything was signed); once they are used up,
    // presses are sent. Runs on a worker, under the scripted engine's lock.
    wallet.transfer_script = [this](const engine::TransferIntent& i, const engine::FeeEstimate& q) {
      std::optional<engine::TransferResult> next = answer(Status::sent);
      if (!answers.empty()) {
        next = answers.front();
        answers.pop_front();
      }
      if (!next) throw std::runtime_error("node unreachable");
      if (next->status == Status::sent) wallet.sent.push_back({i.to, i.amount, i.contract, q.gas});
      return *next;
    };
  }

  Form form(const FormKind& kind) {
    if (kind.contract.empty()) {
      screens::MainWindowSend& w = ether_form();
      return {w.entry_1, w.entry_2, w.button_6.button(), w.estimated_gas_text};
    }
    screens::MainWindowSend1& w = token_form();
    return {w.entry_1, w.entry_2, w.button_7.button(), w.estimated_gas_text};
  }
  // Shows the form and fills it in; its fee is shown and Send is on when this returns.
  Form filled(const FormKind& kind, const std::string& amount) {
    app().show_frame(kind.key);
    Form f = form(kind);
    f.amount.erase(0, "end");
    f.recipient.erase(0, "end");
    type(f.amount, amount);
    type(f.recipient, kAlice);
    EXPECT_EQ(state(f.send), "normal") << f.message.text();
    return f;
  }
  // A click on a button, handled at once, with no pass of the event loop after it: no answer of background
  // work arrives in between (a user's next click can come before any does).
  void invoke(const tk::Widget& button) { gui.tcl(button.path(), "invoke"); }
  // The chrome's Log out of a screen (the side bar's foot).
  tk::Widget log_out_button(const char* key) { return widget_over(gui, *app().frame(key), 100, 640); }
  // A sign-in that builds the next entry's screens and shows its dashboard, without waiting for anything
  // under way.
  void sign_in_again() {
    ASSERT_TRUE(app().add_frames());
    app().show_frame("MainWindow");
  }

  std::deque<std::optional<engine::TransferResult>> answers;
  screens::QuoteClock::time_point clock_now{};
};

// Every outcome but "sent" is said in red on the form, which keeps its values with Send on: the next press sends
// what the form shows, as a new transfer. None of them pulls up the sent page.
TEST_F(TransferOutcomes, AnOutcomeBesideSentIsSaidOnTheFormAndTheNextPressSendsIt) {
  struct Case {
    engine::TransferResult answer;
    std::string ether_text, token_text;
  };
  const std::string refused = "insufficient funds for gas * price + value";
  const std::vector<Case> cases = {
      {answer(Status::earlier_sent, earlier("0.1", "")), "Earlier transfer of 0.1 ETH went",
       "Earlier transfer of 0.1 ETH went"},
      {answer(Status::earlier_sent, earlier("7", kUsdt)), "Earlier transfer of 7 USDT went",
       "Earlier transfer of 7 USDT went"},
      {answer(Status::earlier_pending, earlier("0.1", "")), "Earlier transfer of 0.1 ETH is pending",
       "Earlier transfer of 0.1 ETH is pending"},
      {answer(Status::may_have_been_sent, earlier("0.1", "")), "0.1 ETH may have been sent",
       "0.1 ETH may have been sent"},
      {answer(Status::may_have_been_sent, earlier("7", kUsdt)), "7 USDT may have been sent",
       "7 USDT may have been sent"},
      {answer(Status::not_sent, std::nullopt, refused), "0.25 ETH not sent: " + refused,
       "0.25 USDC not sent: " + refused},
      // An earlier transfer's bytes that went again and were refused: that transfer is named.
      {answer(Status::not_sent, earlier("1", ""), "insufficient funds"), "Earlier 1 ETH not sent: insufficient funds",
       "Earlier 1 ETH not sent: insufficient funds"},
      {answer(Status::went_instead, earlier("0.1", ""), "", earlier("7", kUsdt)),
       "0.1 ETH to 0xdbF0...C6FB went, not 7 USDT", "0.1 ETH to 0xdbF0...C6FB went, not 7 USDT"},
      {answer(Status::never_went, earlier("7", kUsdt)), "7 USDT to 0xdbF0...C6FB never went",
       "7 USDT to 0xdbF0...C6FB never went"},
      {answer(Status::journal_unreadable), "Transfer records unreadable, try again!",
       "Transfer records unreadable, try again!"},
      {answer(Status::node_behind), "Node is behind, try again!", "Node is behind, try again!"},
      {answer(Status::timed_out), "Node too slow, try again!", "Node too slow, try again!"},
  };
  sign_in();
  for (const FormKind* kind : {&kEtherForm, &kTokenForm}) {
    for (const Case& c : cases) {
      const std::string& said = kind == &kEtherForm ? c.ether_text : c.token_text;
      SCOPED_TRACE(std::string(kind->key) + ": " + said);
      Form f = filled(*kind, "0.25");
      const std::string recipient_shown = f.recipient.get();
      const std::size_t before = wallet.pressed.size();
      answers = {c.answer};
      const std::size_t shown = wallet.shown.size();
      click(f.send);
      EXPECT_EQ(f.message.text(), said);
      // The engine learns what the form said once the user has seen it, where it keeps a record of it.
      EXPECT_EQ(look_at_outcome(gui, *app().frame(kind->key)), c.answer.shown ? 1 : 0);
      ASSERT_EQ(wallet.shown.size(), shown + (c.answer.shown ? 1 : 0));
      if (c.answer.shown) EXPECT_EQ(wallet.shown.back(), c.answer.status);
      EXPECT_EQ(fill(f.message.item()), kRed);
      EXPECT_EQ(f.amount.get(), "0.25");
      EXPECT_EQ(f.recipient.get(), recipient_shown);
      EXPECT_EQ(state(f.send), "normal");
      EXPECT_EQ(visible(), kind->key);

      click(f.send);
      ASSERT_EQ(wallet.pressed.size(), before + 2);
      const engine::TransferIntent& again = wallet.pressed.back();
      EXPECT_EQ(again.to, kAlice);
      EXPECT_EQ(again.amount, "0.25");
      EXPECT_EQ(again.contract, kind->contract);
      EXPECT_EQ(visible(), kind->sent_page);
      if (HasFatalFailure()) return;
    }
  }
}

// A press whose answer is a failure ("Error!": refused before signing, or unknown) while the form was changed
// meanwhile. The form never shows "Error!" over a fee with Send on that the press was not made with: Send stays
// off until the changed form's fee is shown, and that fee then replaces "Error!". Where the form did not change,
// each form does what it always did: the Ether form keeps its fields, Send and the message's colour, the token
// form is emptied and says "Error!" in red.
TEST_F(TransferOutcomes, AFailedPressOfAChangedFormShowsTheNewFeeOnlyOnceEstimated) {
  const std::string fee_then = "Estimated fee: 0.000441 ~ 0.88 USD";
  const std::string fee_now = "Estimated fee: 0.000630 ~ 1.26 USD";  // for the changed amount, 0.3
  struct Seen {
    std::string text, colour, amount;
    bool send;
  };
  struct Case {
    const FormKind* kind;
    bool changed;
    Seen at_answer, settled;
  };
  const std::vector<Case> cases = {
      {&kEtherForm, false, {"Error!", kGreen, "0.25", true}, {"Error!", kGreen, "0.25", true}},
      {&kEtherForm, true, {"Error!", kGreen, "0.3", false}, {fee_now, kGreen, "0.3", true}},
      {&kTokenForm, false, {"Error!", kRed, "", false}, {"Error!", kRed, "", false}},
      {&kTokenForm, true, {"Error!", kRed, "", false}, {"Error!", kRed, "", false}},
  };
  sign_in();
  for (const Case& c : cases) {
    for (bool unknown : {false, true}) {
      SCOPED_TRACE(std::string(c.kind->key) + (c.changed ? ", changed" : ", unchanged") +
                   (unknown ? ", outcome unknown" : ", refused before signing"));
      Form f = filled(*c.kind, "0.25");
      ASSERT_EQ(f.message.text(), fee_then);
      answers = {unknown ? std::optional(answer(Status::unknown)) : std::nullopt};
      wallet.hold_transfers();
      gui.click(f.send);
      if (c.changed) {
        f.amount.erase(0, "end");
        gui.type(f.amount, "0.3");
        EXPECT_EQ(state(f.send), "disabled") << "nothing starts while the press is under way";
      }
      wallet.release_transfers();
      // The answer, and nothing after it (an estimate it started has not answered yet).
      ASSERT_TRUE(gui.run_until([&] { return f.message.text() == "Error!"; }));
      auto check = [&](const Seen& want) {
        EXPECT_EQ(f.message.text(), want.text);
        EXPECT_EQ(fill(f.message.item()), want.colour);
        EXPECT_EQ(f.amount.get(), want.amount);
        EXPECT_EQ(state(f.send), want.send ? "normal" : "disabled");
      };
      check(c.at_answer);
      gui.drain();
      gui.settle();
      check(c.settled);
      EXPECT_EQ(visible(), c.kind->key);
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_TRUE(wallet.sent.empty());
}

// The token form outlives a log-out. Whatever was under way at the log-out (a renewal of an aged quote, which
// would send at once, or a transfer) sends nothing afterwards, also when it answers after another wallet entry
// has begun, signs nothing for that entry, and changes none of its screens.
TEST_F(TransferOutcomes, NothingUnderWayAtALogOutSendsOrShowsAfterIt) {
  enum class UnderWay { renewal, transfer };
  enum class Then { stay, log_out, log_out_and_sign_in };
  struct Case {
    const FormKind* kind;
    UnderWay under_way;
    Then then;
    int presses;          // transfers the engine was asked for (at most, where the form is destroyed)
    const char* visible;  // the screen shown once every answer is in
  };
  const std::vector<Case> cases = {
      // Without a log-out the renewal sends by itself: what the cases below stop.
      {&kTokenForm, UnderWay::renewal, Then::stay, 1, "MainWindowSend3"},
      {&kTokenForm, UnderWay::renewal, Then::log_out, 0, "Window"},
      {&kTokenForm, UnderWay::renewal, Then::log_out_and_sign_in, 0, "MainWindow"},
      {&kTokenForm, UnderWay::transfer, Then::log_out, 1, "Window"},
      {&kTokenForm, UnderWay::transfer, Then::log_out_and_sign_in, 1, "MainWindow"},
      {&kEtherForm, UnderWay::transfer, Then::log_out_and_sign_in, 1, "MainWindow"},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind->key) + (c.under_way == UnderWay::renewal ? ", renewal" : ", transfer") +
                 (c.then == Then::stay ? "" : c.then == Then::log_out ? ", log-out" : ", log-out, sign-in"));
    sign_in();
    const std::uint64_t entry = wallet.entry;
    const int presses = wallet.presses;
    const std::size_t shown = wallet.shown.size();
    Form f = filled(*c.kind, "0.25");
    const tk::Widget log_out = log_out_button(c.kind->key);
    testing::internal::CaptureStderr();
    if (c.under_way == UnderWay::renewal) {
      clock_now += std::chrono::seconds(61);
    } else {
      wallet.hold_transfers();
    }
    invoke(f.send);
    if (c.then != Then::stay) invoke(log_out);
    if (c.then == Then::log_out_and_sign_in) sign_in_again();
    wallet.release_transfers();
    gui.drain();
    gui.settle();
    if (c.then == Then::stay) look_at_outcome(gui, *app().frame(c.kind->key));
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("background error"), std::string::npos);

    if (c.under_way == UnderWay::transfer && c.kind == &kEtherForm) {
      // The log-out destroys the Ether form: a transfer job that had not yet reached a worker never starts.
      EXPECT_LE(wallet.presses - presses, c.presses);
    } else {
      EXPECT_EQ(wallet.presses - presses, c.presses);
    }
    for (const engine::TransferIntent& i : wallet.pressed) EXPECT_LE(i.entry, entry) << "signed for a later entry";
    // An answer no screen showed is not reported to the engine as seen: the next press tells it.
    EXPECT_EQ(wallet.shown.size() - shown, c.then == Then::stay ? 1u : 0u);
    EXPECT_EQ(visible(), c.visible);
    if (c.then == Then::log_out_and_sign_in) {
      // The later entry's forms are as its sign-in built them.
      for (const FormKind* kind : {&kEtherForm, &kTokenForm}) {
        Form later = form(*kind);
        EXPECT_EQ(later.amount.get(), "");
        EXPECT_EQ(later.recipient.get(), "");
        EXPECT_EQ(later.message.text(), "");
        EXPECT_EQ(state(later.send), "disabled");
      }
    }
    if (HasFatalFailure()) return;
    if (c.then != Then::log_out) screens::log_out(app());
  }
}

// An outcome, on its sent page or on the form's message line, counts as seen only when it is still in view as it
// was shown once its moment is over. Leaving it through a link or the menu, editing the form, pressing Send again
// or logging out before then leaves it unseen: the engine hears so (the token form's timer outlives the log-out;
// the Ether form's dies with the form), and a press hears it before it reaches the engine. A message said on a
// form the user left while its press was under way is unseen at once.
TEST_F(TransferOutcomes, AnOutcomeCountsAsSeenOnlyIfItStaysInViewForItsMoment) {
  enum class Then { looks, leaves, edits, presses, logs_out, left_during_press };
  struct Case {
    const FormKind* kind;
    bool sent;  // the sent page; else the message line
    Then then;
    std::size_t seen, unseen;  // what the engine hears once the moment is over
  };
  const std::vector<Case> cases = {
      {&kEtherForm, true, Then::looks, 1, 0},      {&kTokenForm, true, Then::looks, 1, 0},
      {&kEtherForm, false, Then::looks, 1, 0},     {&kTokenForm, false, Then::looks, 1, 0},
      {&kEtherForm, true, Then::leaves, 0, 1},     {&kTokenForm, true, Then::leaves, 0, 1},
      {&kEtherForm, false, Then::leaves, 0, 1},    {&kTokenForm, false, Then::leaves, 0, 1},
      {&kEtherForm, false, Then::edits, 0, 1},     {&kTokenForm, false, Then::edits, 0, 1},
      {&kEtherForm, false, Then::presses, 0, 1},   {&kTokenForm, false, Then::presses, 0, 1},
      {&kEtherForm, true, Then::logs_out, 0, 0},   {&kTokenForm, true, Then::logs_out, 0, 1},
      {&kEtherForm, false, Then::logs_out, 0, 0},  {&kTokenForm, false, Then::logs_out, 0, 1},
      {&kEtherForm, false, Then::left_during_press, 0, 1},
      {&kTokenForm, false, Then::left_during_press, 0, 1},
  };
  const char* then_names[] = {"looks", "leaves", "edits", "presses Send", "logs out", "left during the press"};
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind->key) + (c.sent ? ", sent page, " : ", message line, ") +
                 then_names[static_cast<int>(c.then)]);
    sign_in();
    Form f = filled(*c.kind, "0.25");
    screens::Screen& form_screen = *app().frame(c.kind->key);
    screens::Screen& in_view = *app().frame(c.sent ? c.kind->sent_page : c.kind->key);
    const tk::Widget to_dashboard = c.sent ? widget_over(gui, in_view, 689, 468)  // the sent page's link
                                           : widget_over(gui, in_view, 131, 246);  // the form's menu button
    const std::size_t shown = wallet.shown.size(), unseen = wallet.unseen.size();
    answers = {c.sent ? answer(Status::sent) : answer(Status::earlier_sent, earlier("0.1", ""))};
    if (c.then == Then::left_during_press) {
      wallet.hold_transfers();
      gui.click(f.send);
      gui.click(to_dashboard);
      wallet.release_transfers();
      gui.drain();
      ASSERT_EQ(f.message.text(), "Earlier transfer of 0.1 ETH went");
    } else {
      click(f.send);
      ASSERT_EQ(visible(), c.sent ? c.kind->sent_page : c.kind->key);
    }
    gui.settle();  // drawn: the moment has begun
    std::size_t unseen_at_press = 0;
    switch (c.then) {
      case Then::looks:
      case Then::left_during_press:
        break;
      case Then::leaves:
        gui.click(to_dashboard);
        ASSERT_EQ(visible(), "MainWindow");
        break;
      case Then::edits:
        type(f.amount, "1");
        break;
      case Then::presses: {
        const auto usual = wallet.transfer_script;
        wallet.transfer_script = [&](const engine::TransferIntent& i, const engine::FeeEstimate& q) {
          unseen_at_press = wallet.unseen.size();
          return usual(i, q);
        };
        answers = {answer(Status::earlier_sent, earlier("0.1", ""))};
        click(f.send);
        wallet.transfer_script = usual;
        EXPECT_EQ(unseen_at_press, unseen + 1) << "the engine heard it before the press";
        break;
      }
      case Then::logs_out:
        gui.click(widget_over(gui, in_view, 100, 640));
        ASSERT_EQ(visible(), "Window");
        break;
    }
    if (c.then == Then::left_during_press) {
      EXPECT_EQ(look_at_outcome(gui, form_screen), 0) << "no moment for what nobody could see";
    } else if (c.then != Then::presses && (c.then != Then::logs_out || c.kind == &kTokenForm)) {
      EXPECT_EQ(look_at_outcome(gui, form_screen), 1);
    }
    EXPECT_EQ(wallet.shown.size() - shown, c.seen);
    EXPECT_EQ(wallet.unseen.size() - unseen, c.unseen);
    if (HasFatalFailure()) return;
    if (c.then != Then::logs_out) screens::log_out(app());
    gui.drain();
  }
}

}  // namespace
}  // namespace corvelle::test
