/*
 * Builds the widgets of a screen on its canvas and wires up their behaviour, in free functions
 * that take the Screen first and keep no state of their own. Pictures are held by the screen under
 * their file names, so a recipe that swaps a picture finds it there or loads it again. Callbacks
 * and timers are registered with the screen, which ties them to its lifetime. The canvas must
 * exist before a recipe draws, because s.canvas() throws until then. Larger recipes are put
 * together from smaller ones, as form_field is from a frame, a background and an entry.
 */
#include "screens/recipes.h"

#include <algorithm>
#include <iostream>
#include <memory>

#include "app/label_hovertip.h"
#include "app/main_application.h"
#include "app/timings.h"
#include "tk/fonts.h"

namespace corvelle::screens {

tk::Obj Font::tcl() const { return tk::font(family, px); }
Font regular(int px) { return {"SFProDisplay Regular", px}; }
Font medium(int px) { return {"SFProDisplay Medium", px}; }
Font semibold(int px) { return {"SFProDisplay Semibold", px}; }

tk::CanvasImage canvas_image(Screen& s, const std::string& file, double x, double y) {
  return s.place_image(file, x, y);
}

// List order is stacking order, since Tk draws later canvas items above earlier ones.
void canvas_images(Screen& s, const std::vector<Art>& art) {
  for (const Art& a : art) canvas_image(s, a.file, a.x, a.y);
}

tk::CanvasRectangle filled_rect(Screen& s, double x1, double y1, double x2, double y2, std::string_view fill) {
  return s.canvas().create_rectangle(x1, y1, x2, y2, {{"-fill", fill}, {"-outline", ""}});
}

tk::CanvasText canvas_text(Screen& s, double x, double y, std::string_view text, const Font& font,
                           std::string_view fill) {
  return s.canvas().create_text(x, y, {{"-anchor", "nw"}, {"-text", text}, {"-fill", fill}, {"-font", font.tcl()}});
}

tk::CanvasText message_line(Screen& s, double x, double y) {
  return canvas_text(s, x, y, "", medium(12), colour::kError);
}

tk::Button image_button(Screen& s, const std::string& file, const Place& at, std::function<void()> command,
                        const ButtonLook& look) {
  return image_button(s, s.load_images(file), at, std::move(command), look);
}

// The colour beneath goes into both the highlight and the active background, so the button's
// surroundings do not change colour under the pointer.
tk::Button image_button(Screen& s, const tk::Photo& photo, const Place& at, std::function<void()> command,
                        const ButtonLook& look) {
  tk::Options options = {{"-image", photo.name()},
                         {"-borderwidth", 0},
                         {"-highlightbackground", look.beneath},
                         {"-activebackground", look.beneath},
                         {"-relief", "flat"}};
  // An empty function adds no -command at all, which is what makes a button inert; info_button
  // relies on this when prints is false.
  if (command) options.push_back({"-command", s.command(std::move(command))});
  if (look.state) options.push_back({"-state", *look.state});
  if (look.bg) options.push_back({"-bg", *look.bg});
  tk::Button b = tk::Button::create(s.canvas(), options);
  b.place(at.x, at.y, at.width, at.height);
  return b;
}

ButtonLook disabled_action() { return {.state = "disabled", .bg = colour::kDisabledBody}; }

// A picture already held is reused, so switching back and forth loads each one once at most. Only
// "disabled" selects the disabled body colour; any other state falls back to the panel colour.
void set_action(Screen& s, const tk::Button& button, const std::string& picture, std::string_view state) {
  auto loaded = s.images.find(picture);
  button.set_image(loaded != s.images.end() ? loaded->second : s.load_images(picture));
  button.configure({{"-state", state}, {"-bg", state == "disabled" ? colour::kDisabledBody : colour::kPanel}});
}

// The suffix goes before the last dot: "button_3.png" becomes "button_3_2.png", and a name without
// a dot just gets "_2" at its end.
std::string disabled_picture(const std::string& file) {
  const auto dot = file.rfind('.');
  return dot == std::string::npos ? file + "_2" : file.substr(0, dot) + "_2" + file.substr(dot);
}

void set_action_state(Screen& s, const tk::Button& button, const std::string& file, bool enabled) {
  set_action(s, button, enabled ? file : disabled_picture(file), enabled ? "normal" : "disabled");
}

// The key binding takes a copy of check before the original is moved into the text watcher; the
// other way round it would copy an emptied function. One keystroke may reach check by both routes,
// so check must bear being repeated.
void live_check(Screen& s, const tk::Entry& entry, std::function<void()> check) {
  s.bind(entry, "<KeyRelease>", [check](const tk::Event&) { check(); });
  s.on_text_change(entry, std::move(check));
}

// The bindings keep a reference to deferred, so the timer must live as long as they do.
void live_check_user_edits(Screen& s, const tk::Entry& entry, std::function<void()> check, tk::Timer& deferred) {
  s.bind(entry, "<KeyRelease>", [check](const tk::Event&) { check(); });
  for (const char* paste : {"<<Paste>>", "<<PasteSelection>>"}) {
    // Tk runs an entry's own bindings before the class binding that inserts the pasted text, so a
    // check made here directly would still see the old text.
    s.bind(entry, paste, [check, &deferred](const tk::Event&) { deferred.start(0, check); });
  }
}

namespace {

// One byte replaces one byte, so the length and every index stay the same.
std::string commas_as_points(std::string text) {
  std::replace(text.begin(), text.end(), ',', '.');
  return text;
}

// The entry holds only what its validation let in: ASCII digits and separators, so a byte's place is its index.
void write_commas_as_points(const tk::Entry& entry) {
  const std::string text = entry.get();
  if (text.find(',') == std::string::npos) return;
  // The edits below move the insertion cursor. The text ends up as long as it began, so the saved
  // index is still right afterwards.
  const tk::Obj cursor = entry.call("index", "insert");
  const tk::Obj validation = entry.cget("-validate");
  // With validation on, the half-finished text would be judged as well: "0.,5" reads as "0..5" and
  // could be refused, leaving the comma in place.
  entry.configure({{"-validate", "none"}});
  // For "0,5" the comma is at 1: inserting the point gives "0.,5", and erasing from 2 up to 3
  // gives "0.5". The search then goes on at 2, behind the new point.
  for (std::size_t at = text.find(','); at != std::string::npos; at = text.find(',', at + 1)) {
    // The point goes in before the comma goes out: the text between ("0.,5") is no amount, where "05" would be.
    const long index = static_cast<long>(at);
    entry.insert(index, ".");
    entry.erase(index + 1, index + 2);
  }
  entry.call("icursor", cursor);
  entry.configure({{"-validate", validation}});
}

}  // namespace

void amount_validation(Screen& s, const tk::Entry& entry, std::function<bool(const std::string&)> allowed) {
  // The screen owns the timer, so the reference held by the validation callback stays good for as
  // long as the screen keeps both.
  tk::Timer& rewrite = s.adopt(std::make_unique<tk::Timer>(s));
  s.validate_key(entry, [entry, &rewrite, allowed = std::move(allowed)](const std::string& proposed) {
    const std::string read = commas_as_points(proposed);
    if (!allowed(read)) return false;
    // The rewrite reads the entry afresh when it runs, so it handles whatever commas are there by
    // then and does nothing if there are none.
    if (read != proposed) rewrite.start_idle([entry] { write_commas_as_points(entry); });
    return true;
  });
}

tk::Button show_button(Screen& s, const std::string& file, const Place& at, std::string key,
                       const ButtonLook& look) {
  // The lambda holds the shell and the key but not the screen; the key is looked up only at the
  // click, so the target screen may be built later than this button.
  app::MainApplication& shell = s.controller();
  return image_button(s, file, at, [&shell, key = std::move(key)] { shell.show_frame(key); }, look);
}

// An entry at (100, 50) sized 133x42 gets its background centred on (166.5, 72): half the size is
// added, then one pixel downwards.
tk::CanvasImage entry_background(Screen& s, const std::string& file, const Place& entry) {
  return canvas_image(s, file, entry.x + entry.width / 2, entry.y + entry.height / 2 + 1);
}

// password and secret are independent: the first only masks the characters, the second only keeps
// selections private, so a phrase word can be secret yet readable.
tk::Entry field_entry(Screen& s, const Place& at, const EntryLook& look) {
  tk::Options options = {{"-insertbackground", "white"},
                         {"-bd", 0},
                         {"-bg", colour::kPanel},
                         {"-fg", look.placeholder ? "grey" : "white"},
                         {"-highlightthickness", 0}};
  if (look.password) options.push_back({"-show", "*"});
  // Tk would make a selection in the entry the display's PRIMARY selection, which any client may read.
  if (look.secret) options.push_back({"-exportselection", 0});
  tk::Entry e = tk::Entry::create(s.canvas(), options);
  e.place(at.x, at.y, at.width, at.height);
  return e;
}

// The frame is created first so that the background lies above it; the entry is a widget placed
// over both.
FormField form_field(Screen& s, const Art& frame, const std::string& entry_file, const Place& entry,
                     const EntryLook& look) {
  FormField f;
  f.frame = canvas_image(s, frame.file, frame.x, frame.y);
  f.background = entry_background(s, entry_file, entry);
  f.entry = field_entry(s, entry, look);
  return f;
}

void show_red_frames(Screen& s, const std::vector<tk::CanvasImage>& frames, const std::string& red_file) {
  // Loaded once before the loop, so all frames share one photo.
  const tk::Photo& red = s.load_images(red_file);
  for (const auto& f : frames) f.set_image(red);
}

void show_normal_frame(Screen& s, const tk::CanvasImage& frame, const std::string& normal_file) {
  // normal_file must have been loaded into images. A picture held only in backdrops is not found
  // there, and at() throws std::out_of_range.
  frame.set_image(s.images.at(normal_file));
}

void make_placeholder(Screen& s, const tk::Entry& entry, std::string placeholder, bool mask_typing) {
  entry.insert(0, placeholder);
  // Text other than the placeholder is the user's and stays untouched, along with its colour and
  // masking.
  s.bind(entry, "<FocusIn>", [entry, placeholder, mask_typing](const tk::Event&) {
    if (entry.get_secret() == placeholder) {
      entry.erase(0, "end");
      entry.configure({{"-fg", "white"}});
      if (mask_typing) entry.configure({{"-show", "*"}});
    }
  });
  s.bind(entry, "<FocusOut>", [entry, placeholder, mask_typing](const tk::Event&) {
    if (entry.get_secret().empty()) {
      entry.insert(0, placeholder);
      entry.configure({{"-fg", "gray"}});
      // Without this the placeholder just put back would show as asterisks.
      if (mask_typing) entry.configure({{"-show", ""}});
    }
  });
}

tk::Button eye_button(Screen& s, const EyeIcons& icons, const Place& at, std::function<void()> show_password) {
  // This also puts the masked icon into images, where show_masked_icon looks for it when
  // reload_masked is false.
  return image_button(s, icons.masked, at, std::move(show_password));
}

namespace {

void show_masked_icon(Screen& s, const tk::Button& eye, const EyeIcons& icons) {
  if (icons.reload_masked) {
    eye.set_image(s.load_images(icons.masked));
  } else {
    eye.set_image(s.images.at(icons.masked));
  }
}

}  // namespace

void toggle_masking(Screen& s, const tk::Entry& entry, const tk::Button& eye, const EyeIcons& icons) {
  // The entry's own -show option is the only record of the masking, so there is no separate flag
  // to keep in step.
  if (entry.cget("-show").str() == "*") {
    entry.configure({{"-show", ""}});
    // With reload_plain false the screen must have loaded the plain icon beforehand, since
    // eye_button loads only the masked one; at() throws otherwise.
    eye.set_image(icons.reload_plain ? s.load_images(icons.plain) : s.images.at(icons.plain));
  } else {
    entry.configure({{"-show", "*"}});
    show_masked_icon(s, eye, icons);
  }
}

void mask(Screen& s, const tk::Entry& entry, const tk::Button& eye, const EyeIcons& icons) {
  // Returning early also leaves the icon alone, so repeated calls cause no reload.
  if (entry.cget("-show").str() == "*") return;
  entry.configure({{"-show", "*"}});
  show_masked_icon(s, eye, icons);
}

void attach_tooltip(Screen& s, const tk::Widget& widget, std::string text) {
  s.adopt(std::make_unique<app::LabelHovertip>(widget, std::move(text), s.timings().tooltip_delay_ms));
}

tk::Button info_button(Screen& s, const std::string& file, const Place& at, std::string text, bool prints) {
  std::function<void()> command;
  if (prints) command = [] { std::cout << "button_1 clicked" << std::endl; };
  tk::Button b = image_button(s, file, at, std::move(command));
  attach_tooltip(s, b, std::move(text));
  return b;
}

}  // namespace corvelle::screens
