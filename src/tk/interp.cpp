#include "tk/interp.h"

#include <tcl.h>
#include <tk.h>

#include <atomic>
#include <iostream>

#include "net/printable.h"
#include "tk/fonts.h"
#include "tk/owner.h"
#include "tk/tcl_library.h"

// Tk keeps font data (fontconfig patterns) for the life of the process and never frees it; LeakSanitizer
// builds are told so, for the program and the tests alike.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so.1\n"; }

namespace corvelle::tk {
namespace {

std::string result_text(Tcl_Interp* interp) { return Obj::wrap(Tcl_GetObjResult(interp)).str(); }

// interp bgerror handler: message and the options dictionary of the failure.
int bgerror_command(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  std::string text = objc > 1 ? Obj::wrap(objv[1]).str() : std::string("unknown failure");
  if (objc > 2) {
    Tcl_Obj* info = nullptr;
    Obj key("-errorinfo");
    if (Tcl_DictObjGet(nullptr, objv[2], key.get(), &info) == TCL_OK && info) text = Obj::wrap(info).str();
  }
  Interp::report_background_error(text);
  Tcl_ResetResult(interp);
  return TCL_OK;
}

}  // namespace

Interp::Interp() : life_(std::make_shared<int>(0)) {
  ensure_tcl_library();
  alias_requested_fonts();
  interp_ = Tcl_CreateInterp();
  try {
    if (Tcl_Init(interp_) != TCL_OK) throw TclError("Tcl did not start: " + result_text(interp_));
    // The application's name gives the root window its class "Corvelle".
    Tcl_SetVar2Ex(interp_, "argv0", nullptr, Obj("corvelle").get(), TCL_GLOBAL_ONLY);
    if (Tk_Init(interp_) != TCL_OK) throw TclError("Tk did not start: " + result_text(interp_));
    // Tk_Init named the application on the display (the root window's interpreter registry) and made `send`,
    // through which any X client of the display could run Tcl here: its button commands, the secrets screen.
    // Deleting the command also takes the name off the registry and out of Tk's list of interpreters that
    // answer, so a `send` from elsewhere gets "no application named". No event has been handled since
    // Tk_Init, so none could arrive in between. Nothing here names the application again (`tk appname`).
    Tcl_DeleteCommand(interp_, "send");
    // Widgets given no font (entries, the token selector and its list, tooltips, history rows) use Tk's named
    // default fonts, whose family on X11 is fontconfig's "sans-serif" (DejaVu Sans here): wider than, and unlike,
    // the type of the canvas texts and the artwork. They take the screens' regular face; sizes stay Tk's.
    for (const char* named : {"TkDefaultFont", "TkTextFont"}) {
      call("font", "configure", named, "-family", requested_font_families().front().family);
    }
    call("namespace", "eval", "::corvelle", "");
    Tcl_CreateObjCommand(interp_, "::corvelle::bgerror", bgerror_command, nullptr, nullptr);
    // Tk's own handler opens a dialog; this program writes such failures to standard error instead.
    call("interp", "bgerror", "", "::corvelle::bgerror");
  } catch (...) {
    Tcl_DeleteInterp(interp_);
    throw;
  }
}

Interp::~Interp() {
  // Owners normally die first; any left over lose their timers and commands before the interpreter goes.
  auto left = owners_;
  for (Owner* o : left) o->detach_from_interp();
  life_.reset();
  Tcl_DeleteInterp(interp_);
}

Obj Interp::eval(const std::vector<Obj>& words) {
  std::vector<Tcl_Obj*> objv;
  objv.reserve(words.size());
  for (const Obj& w : words) objv.push_back(w.get());
  if (Tcl_EvalObjv(interp_, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL) != TCL_OK) {
    throw TclError(result_text(interp_));
  }
  return Obj::wrap(Tcl_GetObjResult(interp_));
}

bool Interp::do_one_event(bool wait) { return Tcl_DoOneEvent(wait ? TCL_ALL_EVENTS : TCL_ALL_EVENTS | TCL_DONT_WAIT) != 0; }

void Interp::run_pending() {
  while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT) != 0) {
  }
}

void Interp::main_loop() { Tk_MainLoop(); }

bool Interp::has_main_window() const { return Tk_MainWindow(interp_) != nullptr; }

std::string Interp::unique_name(std::string_view prefix) {
  static std::atomic<unsigned long> counter{0};
  return "::corvelle::" + std::string(prefix) + std::to_string(++counter);
}

std::string Interp::unique_child(const std::string& parent, std::string_view prefix) {
  static std::atomic<unsigned long> counter{0};
  std::string base = parent == "." ? std::string() : parent;
  return base + "." + std::string(prefix) + std::to_string(++counter);
}

void Interp::report_background_error(std::string_view message) {
  // Failures may quote outside text (a node's reply in a job's failure): one printable line each.
  std::cerr << "background error: " << net::printable(message) << std::endl;
}

}  // namespace corvelle::tk
