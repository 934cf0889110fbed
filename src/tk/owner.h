#pragma once
// What ties C++ code to Tcl: commands that call C++ functions, event bindings, entry change traces and one-shot
// timers. An Owner holds all of them for one object (a screen, a tooltip) and takes them away together, so no
// timer or event can reach the object once it is gone.
//
// Safety rules it keeps:
// - No C++ exception crosses into Tcl. A command turns one into a Tcl error (which Tk's event loop hands to the
//   background error handler: standard error); a timer reports it to standard error itself.
// - A command may release its own owner (log-out destroys the screen whose button was pressed): the running
//   function is kept alive until it returns. It must not touch its destroyed object after that point.
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tk/interp.h"
#include "tk/obj.h"

typedef struct Tcl_Command_* Tcl_Command;
typedef struct Tcl_TimerToken_* Tcl_TimerToken;

namespace corvelle::tk {

class Widget;
class Entry;
class Timer;

// The fields of a Tk event a handler may need; fields the event does not carry are 0 or empty.
struct Event {
  int x = 0, y = 0;            // pointer, relative to the widget
  int x_root = 0, y_root = 0;  // pointer, on the display
  int delta = 0;               // mouse wheel
  int button = 0;              // mouse button
  std::string keysym;          // key events
  std::string widget;          // path of the window the event is for
};

class Owner {
 public:
  explicit Owner(Interp& interp);
  virtual ~Owner();
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;

  Interp& interp() const { return *interp_; }

  // A new Tcl command, named uniquely, that runs fn. Use its name as a -command option.
  Obj command(std::function<void()> fn);
  // The same for a command that takes arguments and gives a result.
  Obj command_with_args(std::function<Obj(const std::vector<Obj>&)> fn);

  // bind <widget> <sequence>: fn runs on the event. With add == false it replaces the widget's own binding for
  // that sequence; with add == true it runs after it. Class bindings (a button's click) still run.
  void bind(const Widget& widget, std::string_view sequence, std::function<void(const Event&)> fn,
            bool add = false);
  // The mouse wheel over widget: <MouseWheel> with its delta, and X11's Button-4 / Button-5 as +120 / -120.
  void bind_mouse_wheel(const Widget& widget, std::function<void(int delta)> fn);
  // fn runs after every change of the entry's text, however it came (typing, a paste, a middle click, code).
  void on_text_change(const Entry& entry, std::function<void()> fn);

  // Key validation: accept(proposed) sees the text the entry would hold after the edit and answers whether to
  // allow it. It must not edit the entry. A failure inside it refuses the edit (Tk would otherwise switch
  // validation off for good).
  void validate_key(const Entry& entry, std::function<bool(const std::string& proposed)> accept);

  // A one-shot timer that lives as long as this owner (for timers nobody needs to cancel by hand).
  Timer& after(int milliseconds, std::function<void()> fn);
  // fn runs once the event loop has nothing else to do: after every event already waiting (a click that came in
  // while a handler blocked, say) has been handled.
  Timer& when_idle(std::function<void()> fn);

  // For tests, which never wait on the clock: the lengths (ms) of this owner's timers that wait for their time,
  // soonest due first, and expire_timers(), which runs the waiting timers started with the given length at once,
  // as though their time had come (soonest due first; it stops if one of them releases the owner). Answers how
  // many ran. Idle calls are not timers here.
  std::vector<int> waiting_timers() const;
  int expire_timers(int milliseconds);

  // Keeps an object (a tooltip, say) until the owner is released.
  template <class T>
  T& adopt(std::unique_ptr<T> object) {
    T& ref = *object;
    adopted_.push_back(std::shared_ptr<T>(std::move(object)));
    return ref;
  }

  // Cancels every timer, drops adopted objects, takes its bindings off widgets that outlive it, unsets its
  // trace variables and deletes its commands. Safe to call more than once and from inside one of this owner's
  // own commands.
  void release();
  bool released() const { return released_; }
  // Holds while the owner is not released: work started for it checks this before answering.
  std::weak_ptr<void> alive() const { return alive_; }

  struct Slot;  // one registered command (defined in owner.cpp)

 private:
  friend class Timer;
  friend class Interp;
  struct Binding {
    std::string path, sequence, script;
  };
  void unbind(const Binding& b);
  std::vector<Timer*> waiting_in_due_order() const;
  Obj register_command(std::function<Obj(const std::vector<Obj>&)> fn);
  // The interpreter is going away before this owner: free what is left and stop talking to it.
  void detach_from_interp();

  Interp* interp_;
  std::weak_ptr<void> life_;
  std::vector<std::shared_ptr<Slot>> commands_;
  std::vector<Binding> bindings_;
  std::vector<std::string> variables_;
  std::set<Timer*> timers_;
  std::vector<std::unique_ptr<Timer>> own_timers_;
  std::vector<std::shared_ptr<void>> adopted_;
  bool released_ = false;
  std::shared_ptr<void> alive_ = std::make_shared<int>(0);
};

// A one-shot timer of the event loop, cancelled when it is destroyed or its owner is released.
class Timer {
 public:
  explicit Timer(Owner& owner);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Runs fn once after the given time; starting again first cancels a pending run.
  void start(int milliseconds, std::function<void()> fn);
  // Runs fn once when the event loop is next idle; starting again first cancels a pending run.
  void start_idle(std::function<void()> fn);
  void cancel();
  bool pending() const { return token_ != nullptr || idle_; }
  // The length the timer was last started with (0 for an idle call).
  int length() const { return length_; }

 private:
  friend class Owner;
  static void fire(void* client_data);
  static void fire_idle(void* client_data);
  static void run(std::function<void()> fn);
  // Runs a waiting timer now instead of at its time.
  void expire();
  Owner* owner_;
  Tcl_TimerToken token_ = nullptr;
  int length_ = 0;
  std::chrono::steady_clock::time_point due_{};
  bool idle_ = false;
  std::function<void()> fn_;
};

}  // namespace corvelle::tk
