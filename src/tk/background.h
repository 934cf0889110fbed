#pragma once
// Work that must not hold up the window. `in_background(owner, work, done)` runs work() on a worker thread
// and then done(outcome) on the event-loop thread, as an ordinary event of Tcl's loop, unless the owner was
// released meanwhile (a screen destroyed by a log-out never sees its late answers).
//
//   tk::in_background<FeeEstimate>(owner, [wallet, intent] { return wallet->estimate_transfer(intent); },
//                                  [this](tk::Outcome<FeeEstimate>& r) { if (r.ok()) show(r.value()); });
//
// Rules:
// - work() runs on a worker: it must not touch Tcl, Tk or any screen; copy what it needs into the closure.
// - done() runs on the thread that called in_background (the event-loop thread), only from a full pass of the
//   event loop (`update`, `vwait`, the main loop), never from `update idletasks`.
// - A failure thrown by work() is kept in the outcome; a failure thrown by done() goes to the background-error
//   report, never into Tcl.
// - Workers are shared by the whole program and start on demand; a job that waits on the network holds one
//   worker, never the window. At the program's end stop_background_work() starts nothing more and waits for the
//   jobs under way, before what they use is torn down.
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace corvelle::tk {

class Owner;

// What background work produced: its value, or the failure it raised.
template <class R>
class Outcome {
 public:
  bool ok() const { return !failure_; }
  // The value; raises the work's failure again when there is none.
  R& value() {
    if (failure_) std::rethrow_exception(failure_);
    return *value_;
  }
  std::exception_ptr failure() const { return failure_; }

  void set_value(R v) { value_.emplace(std::move(v)); }
  void set_failure(std::exception_ptr e) { failure_ = std::move(e); }

 private:
  std::optional<R> value_;
  std::exception_ptr failure_;
};

namespace detail {
// Runs `work` on a worker and `deliver` on the calling thread's event loop if `alive` still holds then.
void post_background(std::weak_ptr<void> alive, std::function<void()> work, std::function<void()> deliver);
}  // namespace detail

// Jobs started and not yet delivered or dropped (for tests and benchmarks that wait for quiet).
std::size_t background_jobs_in_flight();

// At the program's end, once the event loop has stopped: jobs not yet started never start (nor any posted
// later), and the call waits up to `wait` for the jobs under way. True when none is left running; false means
// some still use what they were given, which the caller must then not destroy.
bool stop_background_work(std::chrono::milliseconds wait);

// Starts work() on a worker; done(outcome) follows on this thread's event loop while `owner` lives.
template <class R, class Work, class Done>
void in_background(Owner& owner, Work work, Done done);

}  // namespace corvelle::tk

#include "tk/owner.h"

namespace corvelle::tk {

template <class R, class Work, class Done>
void in_background(Owner& owner, Work work, Done done) {
  auto outcome = std::make_shared<Outcome<R>>();
  detail::post_background(
      owner.alive(),
      [outcome, work = std::move(work)]() mutable {
        try {
          outcome->set_value(work());
        } catch (...) {
          outcome->set_failure(std::current_exception());
        }
      },
      [outcome, done = std::move(done)]() mutable { done(*outcome); });
}

}  // namespace corvelle::tk
