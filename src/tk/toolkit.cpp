/*
 * Turns application-wide requests into Tcl commands run through the given interpreter, keeping no
 * state here.
 */
#include "tk/toolkit.h"

#include "tk/photo.h"

namespace corvelle::tk {

void clipboard_set(Interp& interp, std::string_view text) {
  interp.call("clipboard", "clear");
  // The -- ends option parsing, so text such as -5 is copied as data.
  interp.call("clipboard", "append", "--", text);
}

std::string clipboard_get(Interp& interp) { return interp.call("clipboard", "get").str(); }

void theme_use(Interp& interp, std::string_view theme) { interp.call("ttk::style", "theme", "use", theme); }

// Without a theme name, the command reports the current theme instead of switching.
std::string theme_in_use(Interp& interp) { return interp.call("ttk::style", "theme", "use").str(); }

void element_create_image(Interp& interp, std::string_view element, const Photo& photo) {
  interp.call("ttk::style", "element", "create", element, "image", photo.name());
}

void option_add(Interp& interp, std::string_view pattern, std::string_view value) {
  interp.call("option", "add", pattern, value);
}

void update_idletasks(Interp& interp) { interp.call("update", "idletasks"); }

}  // namespace corvelle::tk
