#pragma once
// The Tcl interpreter with Tk loaded: the one place that evaluates Tcl commands. Every command is evaluated
// as a vector of words (Tcl_EvalObjv), never as script text, so no value can be read as code.
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "tk/obj.h"

typedef struct Tcl_Interp Tcl_Interp;

namespace corvelle::tk {

class Owner;

// A Tcl command that failed; what() is Tcl's error message.
class TclError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Interp {
 public:
  // Creates Tcl and Tk on the display named by $DISPLAY. Throws TclError when Tk cannot start (no display).
  // The interpreter does not answer Tk's `send`: no other client of the display can run Tcl in it.
  // Before Tk starts, requested font families that this machine lacks are aliased (see fonts.h).
  Interp();
  // Releases every Owner still alive on this interpreter (their timers and commands), then deletes it.
  ~Interp();
  Interp(const Interp&) = delete;
  Interp& operator=(const Interp&) = delete;

  Tcl_Interp* raw() const { return interp_; }

  // Evaluates one command whose words are the given values, at global level. Throws TclError on failure.
  Obj eval(const std::vector<Obj>& words);
  // The same with the words as arguments; an Options argument expands to its name/value pairs.
  template <class... Words>
  Obj call(Words&&... words) {
    std::vector<Obj> v;
    v.reserve(sizeof...(words) * 2);
    (append_word(v, std::forward<Words>(words)), ...);
    return eval(v);
  }

  // Event loop.
  // Handles one event; with wait == false returns false at once when none is ready.
  bool do_one_event(bool wait);
  // Handles every event that is ready now (window, timer, idle), without waiting for more.
  void run_pending();
  // Runs the loop until no Tk main window is left (the root window was destroyed).
  void main_loop();
  // Whether this interpreter's root window still exists.
  bool has_main_window() const;

  // A name no other object of this process carries: "::corvelle::<prefix><n>".
  static std::string unique_name(std::string_view prefix);
  // A new child window path below parent: "<parent>.<prefix><n>".
  static std::string unique_child(const std::string& parent, std::string_view prefix);

  // Writes a failure that escaped an event handler to standard error (never a dialog).
  static void report_background_error(std::string_view message);

  // Alive while the interpreter exists; holders of Tcl resources check it before freeing them.
  std::weak_ptr<void> life() const { return life_; }

 private:
  friend class Owner;
  static void append_word(std::vector<Obj>& v, const Options& opts) {
    for (const auto& o : opts) {
      v.emplace_back(o.name);
      v.push_back(o.value);
    }
  }
  template <class W>
    requires(!std::is_same_v<std::remove_cvref_t<W>, Options>)
  static void append_word(std::vector<Obj>& v, W&& w) {
    v.emplace_back(std::forward<W>(w));
  }

  Tcl_Interp* interp_ = nullptr;
  std::shared_ptr<int> life_;
  std::set<Owner*> owners_;
};

}  // namespace corvelle::tk
