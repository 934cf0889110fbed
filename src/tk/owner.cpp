/*
 * Ties C++ callbacks to Tcl commands, bindings, variable traces and timers, and undoes them all
 * when the owner is released. Callbacks other than timers go through register_command, whose Tcl
 * command leads back to the C++ function by way of call_slot. Timers hand Tcl a raw pointer to
 * themselves, so they must be cancelled before they die. Two lifetimes steer the cleanup: life_
 * tells whether the interpreter still exists, and alive_ expires once this owner is released.
 */
#include "tk/owner.h"

#include <tcl.h>

#include <algorithm>
#include <charconv>

#include "tk/widget.h"

namespace corvelle::tk {

// Shared by the owner and by Tcl's command. A null token means the command is gone, so release()
// does not delete it twice.
struct Owner::Slot {
  std::function<Obj(const std::vector<Obj>&)> fn;
  Tcl_Interp* interp = nullptr;
  Tcl_Command token = nullptr;
};

namespace {

// Tcl holds one of these per command; the command's function stays alive while a call to it runs, even when
// its owner deletes the command from inside that call.
using SlotRef = std::shared_ptr<Owner::Slot>;

// Turns every exception into a Tcl error, because none may unwind through Tcl's C frames. Word 0
// is the command's own name, so nine words give eight arguments.
int call_slot(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  SlotRef keep = *static_cast<SlotRef*>(cd);
  try {
    std::vector<Obj> args;
    args.reserve(static_cast<std::size_t>(objc > 0 ? objc - 1 : 0));
    for (int i = 1; i < objc; ++i) args.push_back(Obj::wrap(objv[i]));
    Obj result = keep->fn(args);
    Tcl_SetObjResult(interp, result.get());
    return TCL_OK;
  } catch (const std::exception& e) {
    Tcl_SetObjResult(interp, Obj(std::string_view(e.what())).get());
  } catch (...) {
    Tcl_SetObjResult(interp, Obj("unknown failure in a command").get());
  }
  return TCL_ERROR;
}

// Tcl calls this however the command goes, by release() or with the interpreter, and it drops
// Tcl's share of the slot.
void slot_deleted(ClientData cd) {
  auto* ref = static_cast<SlotRef*>(cd);
  (*ref)->token = nullptr;
  delete ref;
}

int to_int_or_zero(const Obj& o) {
  std::string s = o.str();
  int v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() ? v : 0;
}

}  // namespace

Owner::Owner(Interp& interp) : interp_(&interp), life_(interp.life()) { interp.owners_.insert(this); }

// Once life_ has expired, interp_ points to a destroyed interpreter and must not be touched.
Owner::~Owner() {
  release();
  if (!life_.expired()) interp_->owners_.erase(this);
}

// Called while the interpreter is being destroyed. Resetting life_ makes the later destructor
// leave the interpreter alone.
void Owner::detach_from_interp() {
  release();
  interp_->owners_.erase(this);
  life_.reset();
}

Obj Owner::register_command(std::function<Obj(const std::vector<Obj>&)> fn) {
  auto slot = std::make_shared<Slot>();
  slot->fn = std::move(fn);
  slot->interp = interp_->raw();
  std::string name = Interp::unique_name("cmd");
  // The heap-allocated SlotRef is Tcl's own share of the slot; slot_deleted frees it.
  slot->token = Tcl_CreateObjCommand(interp_->raw(), name.c_str(), call_slot, new SlotRef(slot), slot_deleted);
  commands_.push_back(slot);
  return Obj(name);
}

Obj Owner::command(std::function<void()> fn) {
  return register_command([fn = std::move(fn)](const std::vector<Obj>&) {
    fn();
    return Obj();
  });
}

Obj Owner::command_with_args(std::function<Obj(const std::vector<Obj>&)> fn) {
  return register_command(std::move(fn));
}

void Owner::bind(const Widget& widget, std::string_view sequence, std::function<void(const Event&)> fn, bool add) {
  Obj cmd = register_command([fn = std::move(fn)](const std::vector<Obj>& a) {
    Event e;
    // The script below passes eight codes; with fewer arguments the event keeps its defaults.
    if (a.size() >= 8) {
      e.x = to_int_or_zero(a[0]);
      e.y = to_int_or_zero(a[1]);
      e.x_root = to_int_or_zero(a[2]);
      e.y_root = to_int_or_zero(a[3]);
      e.delta = to_int_or_zero(a[4]);
      e.button = to_int_or_zero(a[5]);
      e.keysym = a[6].str();
      e.widget = a[7].str();
    }
    fn(e);
    return Obj();
  });
  // Only our own command name and Tk's percent codes go into the script; Tk quotes what it substitutes.
  std::string script = Obj::list({cmd, "%x", "%y", "%X", "%Y", "%D", "%b", "%K", "%W"}).str();
  // The plus sign makes Tk append to the existing binding instead of replacing it. The script is
  // recorded without it, because that is the text unbind() will find in Tk.
  interp_->call("bind", widget.path(), sequence, add ? "+" + script : script);
  bindings_.push_back({widget.path(), std::string(sequence), script});
}

// X11 can report the wheel as buttons 4 and 5, so each press counts as one notch of 120, up or
// down. The three bindings share one function object and hence its state.
void Owner::bind_mouse_wheel(const Widget& widget, std::function<void(int)> fn) {
  auto shared = std::make_shared<std::function<void(int)>>(std::move(fn));
  bind(widget, "<MouseWheel>", [shared](const Event& e) { (*shared)(e.delta); });
  bind(widget, "<Button-4>", [shared](const Event&) { (*shared)(120); });
  bind(widget, "<Button-5>", [shared](const Event&) { (*shared)(-120); });
}

void Owner::on_text_change(const Entry& entry, std::function<void()> fn) {
  std::string var = Interp::unique_name("text");
  // A variable that does not exist yet takes the entry's current text.
  entry.configure({{"-textvariable", var}});
  Obj cmd = command_with_args([fn = std::move(fn)](const std::vector<Obj>&) {
    fn();
    return Obj();
  });
  // Added after the entry is linked to the variable, so copying in the current text does not call
  // fn.
  interp_->call("trace", "add", "variable", var, "write", cmd);
  variables_.push_back(var);
}

// %P is the text the entry would hold if the edit were accepted. A std::exception from accept
// refuses the edit here, because an error reaching Tk would switch the entry's validation off.
void Owner::validate_key(const Entry& entry, std::function<bool(const std::string&)> accept) {
  Obj cmd = command_with_args([accept = std::move(accept)](const std::vector<Obj>& a) {
    bool ok = false;
    try {
      ok = !a.empty() && accept(a[0].str());
    } catch (const std::exception& e) {
      Interp::report_background_error(e.what());
    }
    return Obj(ok ? 1 : 0);
  });
  entry.configure({{"-validate", "key"}, {"-validatecommand", Obj::list({cmd, "%P"})}});
}

// The timer is held by pointer, so the returned reference survives growth of the vector; it stays
// valid until release(), even after the timer has fired.
Timer& Owner::after(int milliseconds, std::function<void()> fn) {
  own_timers_.push_back(std::make_unique<Timer>(*this));
  own_timers_.back()->start(milliseconds, std::move(fn));
  return *own_timers_.back();
}

Timer& Owner::when_idle(std::function<void()> fn) {
  own_timers_.push_back(std::make_unique<Timer>(*this));
  own_timers_.back()->start_idle(std::move(fn));
  return *own_timers_.back();
}

// Idle callbacks have no token and so are left out.
std::vector<Timer*> Owner::waiting_in_due_order() const {
  std::vector<Timer*> waiting;
  for (Timer* t : timers_) {
    if (t->token_) waiting.push_back(t);
  }
  std::stable_sort(waiting.begin(), waiting.end(), [](const Timer* a, const Timer* b) { return a->due_ < b->due_; });
  return waiting;
}

std::vector<int> Owner::waiting_timers() const {
  std::vector<int> lengths;
  for (const Timer* t : waiting_in_due_order()) lengths.push_back(t->length());
  return lengths;
}

// Runs the waiting timers of exactly this length as if their time had come, and returns how many
// ran. It walks a snapshot, so a timer that restarts itself in its callback still runs once per
// call.
int Owner::expire_timers(int milliseconds) {
  const std::weak_ptr<void> alive = alive_;
  int ran = 0;
  for (Timer* t : waiting_in_due_order()) {
    // An earlier one may have released this owner, or cancelled, restarted or destroyed this timer.
    if (alive.expired()) break;
    // Membership is tested first because t may point to a destroyed timer, which must not be
    // dereferenced.
    if (!timers_.count(t) || !t->token_ || t->length_ != milliseconds) continue;
    t->expire();
    ++ran;
  }
  return ran;
}

// May run more than once: each container is emptied, so a second pass finds nothing to do. The
// owned containers are moved out before their elements are destroyed, so destructors that reach
// back into this owner see them already empty. Commands go last, after the bindings and traces
// that would call them.
void Owner::release() {
  released_ = true;
  alive_.reset();
  std::vector<Timer*> timers(timers_.begin(), timers_.end());
  for (Timer* t : timers) t->cancel();
  // Tooltips and the like first: they may still hold bindings or windows.
  auto adopted = std::move(adopted_);
  adopted_.clear();
  adopted.clear();
  auto own = std::move(own_timers_);
  own_timers_.clear();
  own.clear();
  bool alive = !life_.expired();
  if (alive) {
    for (const Binding& b : bindings_) unbind(b);
  }
  bindings_.clear();
  for (const std::string& var : variables_) {
    if (alive) {
      try {
        // Unsetting the variable removes its write trace too.
        interp_->call("unset", "-nocomplain", var);
      } catch (...) {
      }
    }
  }
  variables_.clear();
  auto commands = std::move(commands_);
  commands_.clear();
  for (const auto& slot : commands) {
    if (alive && slot->token) Tcl_DeleteCommandFromToken(slot->interp, slot->token);
  }
}

// Tk joins the scripts of a binding with newlines, so ours is cut out together with the newline
// before it: scripts a, ours and b become a and b. If ours was the only one, the empty string left
// over makes Tk delete the binding. A widget already destroyed needs nothing.
void Owner::unbind(const Binding& b) {
  // A widget that outlives this owner keeps its other bindings; ours would call a deleted command.
  try {
    if (!interp_->has_main_window() || !interp_->call("winfo", "exists", b.path).to_bool()) return;
    std::string current = interp_->call("bind", b.path, b.sequence).str();
    auto at = current.find(b.script);
    if (at == std::string::npos) return;
    std::size_t len = b.script.size();
    if (at > 0 && current[at - 1] == '\n') {
      --at;
      ++len;
    }
    current.erase(at, len);
    interp_->call("bind", b.path, b.sequence, current);
  } catch (const TclError&) {
  }
}

// ---- Timer

Timer::Timer(Owner& owner) : owner_(&owner) { owner.timers_.insert(this); }

// Reaches into the owner, so the owner must outlive its timers.
Timer::~Timer() {
  cancel();
  owner_->timers_.erase(this);
}

// Restarting replaces any pending call. Without an interpreter fn is dropped and nothing is
// scheduled; a negative delay counts as 0.
void Timer::start(int milliseconds, std::function<void()> fn) {
  cancel();
  if (owner_->life_.expired()) return;
  fn_ = std::move(fn);
  length_ = std::max(0, milliseconds);
  due_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(length_);
  token_ = Tcl_CreateTimerHandler(length_, &Timer::fire, this);
}

// Tcl gives no token for idle calls and finds them by function and pointer, so idle_ records that
// one is pending.
void Timer::start_idle(std::function<void()> fn) {
  cancel();
  if (owner_->life_.expired()) return;
  fn_ = std::move(fn);
  length_ = 0;
  idle_ = true;
  Tcl_DoWhenIdle(&Timer::fire_idle, this);
}

// Harmless when nothing is pending. Clearing fn_ also frees whatever the closure captured.
void Timer::cancel() {
  if (token_) Tcl_DeleteTimerHandler(token_);
  if (idle_) Tcl_CancelIdleCall(&Timer::fire_idle, this);
  token_ = nullptr;
  idle_ = false;
  fn_ = nullptr;
}

void Timer::fire(void* client_data) {
  auto* t = static_cast<Timer*>(client_data);
  // Cleared before fn runs, since Tcl's handler is spent and fn may start this timer again.
  t->token_ = nullptr;
  // The timer (and its owner) may be destroyed by fn; nothing of *t is used after this line.
  std::function<void()> fn = std::move(t->fn_);
  t->fn_ = nullptr;
  run(std::move(fn));
}

// Needs a pending token. The Tcl handler is removed first, or it would fire again at its real
// time.
void Timer::expire() {
  Tcl_DeleteTimerHandler(token_);
  fire(this);
}

void Timer::fire_idle(void* client_data) {
  auto* t = static_cast<Timer*>(client_data);
  t->idle_ = false;
  std::function<void()> fn = std::move(t->fn_);
  t->fn_ = nullptr;
  run(std::move(fn));
}

// Owns the closure by value, so it survives even if it destroys its timer. Failures are reported
// here because they must not unwind into Tcl's event loop.
void Timer::run(std::function<void()> fn) {
  try {
    if (fn) fn();
  } catch (const std::exception& e) {
    Interp::report_background_error(e.what());
  } catch (...) {
    Interp::report_background_error("unknown failure in a timer");
  }
}

}  // namespace corvelle::tk
