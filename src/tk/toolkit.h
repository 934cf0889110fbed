#pragma once
// Application-wide Tk services: the clipboard, themed-widget themes and elements, the option database.
#include <string>
#include <string_view>

#include "tk/interp.h"

namespace corvelle::tk {

class Photo;

// Replaces the clipboard's content with text.
void clipboard_set(Interp& interp, std::string_view text);
// The clipboard's text; throws TclError when the clipboard holds none.
std::string clipboard_get(Interp& interp);

// ttk::style theme use <theme>: one theme for the whole program.
void theme_use(Interp& interp, std::string_view theme);
std::string theme_in_use(Interp& interp);
// ttk::style element create <element> image <photo>. Throws TclError when the element exists already.
void element_create_image(Interp& interp, std::string_view element, const Photo& photo);

// option add <pattern> <value>: a default for widgets created from now on.
void option_add(Interp& interp, std::string_view pattern, std::string_view value);

// Finishes pending layout and drawing (update idletasks).
void update_idletasks(Interp& interp);

}  // namespace corvelle::tk
