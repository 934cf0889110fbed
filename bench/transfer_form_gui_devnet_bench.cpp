// What filling in a transfer form costs the window: with every stand-in (node proxy, price service,
// explorer) answering after a fixed latency, a 10-character amount is typed key by key and a 42-character
// address is pasted (the text lands at once, then the two key releases of the paste shortcut), in both
// orders, into the Ether form and the token form of the program's own screens.
//
// Figures per fill:
// - longest stall: the longest time the event loop did not get round to a 2 ms heartbeat timer (the time a
//   key press, a redraw or a click would have waited), from the first key until the form settled;
// - estimates: "eth_estimateGas" requests the node proxy saw for this fill;
// - settled ms: from the first key to Send enabled (or 5 s: the form never enabled Send);
// - a last row: the longest gap with no input at all, the machine's own noise (other processes' load).
//
// Then a press of Send on the filled Ether form, click to sent page, plainly and with an entry of unknown
// outcome in the sender's journal (a press whose eth_sendRawTransaction met a node outage and never reached
// the node, then the node back), which the press settles before it signs:
// - longest stall: as above, from the click until every answer is in;
// - request rounds: node requests the press made (its worker makes them one after another; a batch is one);
// - press ms: click to every answer in (median of the row), and that divided by the latency (waves: the rounds
//   waited for).
//
// Needs a running devnet (tools/devnet/start build/testenv/devnet) and an X display (DISPLAY; an Xvfb will do).
// Usage: transfer_form_gui_devnet_bench [latency ms = 200] [fills per row = 3]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/main_application.h"
#include "screens/registry.h"
#include "screens/wallet/main_window_send.h"
#include "screens/wallet/main_window_send1.h"
#include "support/devnet_client.h"
#include "tk/background.h"
#include "tk/interp.h"
#include "tk/owner.h"
#include "wallet_entry_program.h"

namespace {

using namespace corvelle;
using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// A 2 ms timer that notes the longest gap between its runs while it is on.
class Heartbeat {
 public:
  explicit Heartbeat(tk::Interp& interp) : owner_(interp), timer_(owner_) {}
  void start() {
    longest_ = 0;
    last_ = Clock::now();
    on_ = true;
    tick();
  }
  double stop() {
    on_ = false;
    timer_.cancel();
    return longest_;
  }

 private:
  void tick() {
    const auto now = Clock::now();
    longest_ = std::max(longest_, ms_between(last_, now) - kPeriodMs);
    last_ = now;
    if (on_) timer_.start(kPeriodMs, [this] { tick(); });
  }
  static constexpr int kPeriodMs = 2;
  tk::Owner owner_;
  tk::Timer timer_;
  Clock::time_point last_;
  double longest_ = 0;
  bool on_ = false;
};

struct Form {
  tk::Entry amount, recipient;
  tk::Button send;
  std::function<void()> reset;
};

struct Figures {
  double stall_ms = 0, settled_ms = 0;
  int estimates = 0;
};

// Runs the event loop for `ms` (the user's pause between keys).
void run_for(tk::Interp& interp, int ms) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  tk::Owner owner(interp);
  tk::Timer t(owner);
  bool over = false;
  t.start(ms, [&] { over = true; });
  while (!over && Clock::now() < until + std::chrono::seconds(60)) interp.do_one_event(true);
}

void key_release(tk::Interp& interp, const tk::Entry& e, const char* keysym) {
  interp.call("event", "generate", e.path(), "<KeyRelease>", "-keysym", keysym, "-when", "tail");
}

Figures fill(test::Devnet& devnet, const std::string& session, tk::Interp& interp, Heartbeat& beat, const Form& f,
             const std::string& amount, const std::string& address, bool address_first) {
  f.reset();
  run_for(interp, 50);
  const std::size_t log_before = devnet.log(session, "node").size();
  f.amount.focus();
  const auto started = Clock::now();
  beat.start();
  auto paste = [&] {
    f.recipient.focus();
    f.recipient.insert("insert", address);
    key_release(interp, f.recipient, "Control_L");
    key_release(interp, f.recipient, "v");
    run_for(interp, 150);
  };
  auto type = [&] {
    f.amount.focus();
    for (char c : amount) {
      f.amount.insert("insert", std::string(1, c));
      key_release(interp, f.amount, "a");
      run_for(interp, 120);  // a quick typist: about eight keys a second
    }
  };
  if (address_first) {
    paste();
    type();
  } else {
    type();
    paste();
  }
  Figures r;
  r.settled_ms = 5000;
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < deadline) {
    if (f.send.cget("-state").str() == "normal" && tk::background_jobs_in_flight() == 0) {
      r.settled_ms = ms_between(started, Clock::now());
      break;
    }
    run_for(interp, 5);
  }
  run_for(interp, 100);
  r.stall_ms = beat.stop();
  const nlohmann::json log = devnet.log(session, "node");
  for (std::size_t i = log_before; i < log.size(); ++i) {
    const std::string methods = log[i].value("rpc_method", "");
    for (std::size_t at = methods.find("eth_estimateGas"); at != std::string::npos;
         at = methods.find("eth_estimateGas", at + 1)) {
      ++r.estimates;
    }
  }
  return r;
}

// The machine's own noise: the heartbeat with nothing to do for as long as a fill takes.
double idle_stall(tk::Interp& interp, Heartbeat& beat) {
  beat.start();
  run_for(interp, 2500);
  return beat.stop();
}

struct PressFigures {
  double stall_ms = 0, press_ms = 0;
  int rounds = 0;
};

// Runs the event loop until no background work is left (or a minute has passed).
void run_until_quiet(tk::Interp& interp) {
  const auto deadline = Clock::now() + std::chrono::minutes(1);
  while (tk::background_jobs_in_flight() != 0 && Clock::now() < deadline) interp.do_one_event(true);
}

// One press of a form's Send, measured from the click until every answer is in.
PressFigures press(test::Devnet& devnet, const std::string& session, tk::Interp& interp, Heartbeat& beat,
                   const Form& f) {
  const std::size_t log_before = devnet.log(session, "node").size();
  beat.start();
  const auto started = Clock::now();
  interp.call(f.send.path(), "invoke");
  run_until_quiet(interp);
  PressFigures r;
  r.press_ms = ms_between(started, Clock::now());
  run_for(interp, 100);
  r.stall_ms = beat.stop();
  const nlohmann::json log = devnet.log(session, "node");
  r.rounds = static_cast<int>(log.size() - log_before);
  return r;
}

double median_stall(std::vector<Figures> all) {
  std::sort(all.begin(), all.end(), [](const Figures& a, const Figures& b) { return a.stall_ms < b.stall_ms; });
  return all[all.size() / 2].stall_ms;
}

Figures worst(const std::vector<Figures>& all) {
  Figures w;
  for (const Figures& f : all) {
    w.stall_ms = std::max(w.stall_ms, f.stall_ms);
    w.settled_ms = std::max(w.settled_ms, f.settled_ms);
    w.estimates = std::max(w.estimates, f.estimates);
  }
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  const int latency_ms = argc > 1 ? std::atoi(argv[1]) : 200;
  const int fills = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  test::Devnet& devnet = test::Devnet::instance();
  const test::Devnet::Session session = devnet.new_session();
  const test::Devnet::Account receiver = devnet.new_account();
  test::SignedInEngine engine(session.settings, devnet.new_account());
  tk::Interp interp;
  // A press's outcome counts as seen at once: each press here follows the last faster than anyone reads, and
  // one left unseen would be told by the next press instead of it signing.
  app::Timings timings;
  timings.seen_delay_ms = 0;
  app::MainApplication shell(interp, &*engine, timings, screens::program_screens());
  shell.show_window();
  // As a user finds it: the sign-in screen drawn and the start-up's remaining work done.
  bench::run_until_started(interp, shell);
  if (!shell.add_frames()) {
    std::fprintf(stderr, "the wallet did not open\n");
    return 1;
  }
  while (tk::background_jobs_in_flight() != 0) interp.do_one_event(true);
  interp.call("update");
  auto& ether = dynamic_cast<screens::MainWindowSend&>(*shell.frame("MainWindowSend"));
  auto& token = dynamic_cast<screens::MainWindowSend1&>(*shell.frame("MainWindowSend1"));
  // Leaving a form through the menu empties it; the token form's choice does the same.
  const Form forms[] = {
      {ether.entry_1, ether.entry_2, ether.button_6.button(),
       [&] {
         shell.show_frame("MainWindowSend");
         ether.entry_1.set("");
         ether.entry_2.set("");
       }},
      {token.entry_1, token.entry_2, token.button_7.button(),
       [&] {
         shell.show_frame("MainWindowSend1");
         token.entry_1.set("");
         token.entry_2.set("");
       }},
  };
  const char* names[] = {"Ether form", "token form (USDC)"};
  const char* amounts[] = {"0.12345678", "123.456789"};

  Heartbeat beat(interp);
  devnet.set_latency(latency_ms, session.id);
  std::printf("stand-ins answering after %d ms; worst of %d fills per row\n", latency_ms, fills);
  std::printf("%-20s %-18s %16s %12s %10s %12s\n", "form", "order", "longest stall ms", "median fill", "estimates",
              "settled ms");
  for (int i = 0; i < 2; ++i) {
    for (bool address_first : {false, true}) {
      std::vector<Figures> all;
      for (int n = 0; n < fills; ++n) {
        // Another last digit each time, so that no fill finds the estimate of an earlier one.
        std::string amount = amounts[i];
        amount.back() = static_cast<char>('1' + (n + (address_first ? fills : 0)) % 9);
        all.push_back(fill(devnet, session.id, interp, beat, forms[i], amount, receiver.address, address_first));
      }
      const Figures w = worst(all);
      std::printf("%-20s %-18s %16.1f %12.1f %10d %12.0f\n", names[i],
                  address_first ? "paste, then type" : "type, then paste", w.stall_ms, median_stall(all), w.estimates,
                  w.settled_ms);
    }
  }

  std::vector<Figures> idle;
  for (int n = 0; n < fills; ++n) idle.push_back(Figures{idle_stall(interp, beat), 0, 0});
  std::printf("%-20s %-18s %16.1f %12.1f\n", "no input (noise)", "-", worst(idle).stall_ms, median_stall(idle));

  // Presses of the Ether form: plain, and with an entry of unknown outcome to settle first.
  std::printf("\n%-30s %16s %12s %15s %9s %7s\n", "press (Ether form)", "longest stall ms", "median press",
              "request rounds", "press ms", "waves");
  std::vector<PressFigures> plain, unsettled;
  for (int n = 0; n < fills; ++n) {
    std::string amount = "0.0012345";
    amount += static_cast<char>('1' + n % 9);
    fill(devnet, session.id, interp, beat, forms[0], amount, receiver.address, true);
    plain.push_back(press(devnet, session.id, interp, beat, forms[0]));

    devnet.clear(session.id);  // no latency while the unknown entry is made
    amount.back() = static_cast<char>('1' + (n + 4) % 9);
    fill(devnet, session.id, interp, beat, forms[0], amount, receiver.address, true);
    devnet.add_fault({{"session", session.id}, {"service", "node"}, {"match", "eth_sendRawTransaction"},
                      {"outage", true}, {"times", 1}});
    interp.call(forms[0].send.path(), "invoke");
    run_until_quiet(interp);
    devnet.clear(session.id);
    if (ether.estimated_gas_text.text() != "Error!" || forms[0].send.cget("-state").str() != "normal") {
      std::fprintf(stderr, "the press during the outage did not end in \"Error!\" with the form kept\n");
      return 1;
    }
    devnet.set_latency(latency_ms, session.id);
    unsettled.push_back(press(devnet, session.id, interp, beat, forms[0]));
  }
  const char* press_names[] = {"plain press", "press with an unsettled entry"};
  const std::vector<PressFigures>* press_rows[] = {&plain, &unsettled};
  for (int i = 0; i < 2; ++i) {
    std::vector<PressFigures> row = *press_rows[i];
    double stall = 0;
    int rounds = 0;
    for (const PressFigures& p : row) {
      stall = std::max(stall, p.stall_ms);
      rounds = std::max(rounds, p.rounds);
    }
    auto median = [&row](double PressFigures::*of) {
      std::sort(row.begin(), row.end(), [of](const PressFigures& a, const PressFigures& b) { return a.*of < b.*of; });
      return row[row.size() / 2].*of;
    };
    const double press_ms = median(&PressFigures::press_ms);
    std::printf("%-30s %16.1f %12.1f %15d %9.0f %7.1f\n", press_names[i], stall, median(&PressFigures::stall_ms),
                rounds, press_ms, press_ms / latency_ms);
  }

  devnet.clear(session.id);
  return 0;
}
