#pragma once
// The widget recipes every screen is built from: canvas images, panels, texts and message lines, image buttons,
// form fields with their frame artwork (and its red variant), placeholder entries, eye buttons, info buttons
// with their tooltip. Each screen gives only what varies (file, place, text, command);
// everything else comes from here, so 24 screens behave and look alike.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screens/screen.h"
#include "tk/widget.h"

namespace corvelle::screens {

// The palette.
namespace colour {
inline constexpr const char* kPage = "#0C0C0C";
inline constexpr const char* kPanel = "#121212";
inline constexpr const char* kStripe = "#171717";
inline constexpr const char* kLabel = "#464646";
inline constexpr const char* kText = "#FFFFFF";
inline constexpr const char* kError = "#D03939";
inline constexpr const char* kGreen = "#1ACD8D";
inline constexpr const char* kDisabledBody = "#242424";  // body of a disabled action button's picture
}  // namespace colour

// Type, requested by family name at a size in pixels.
struct Font {
  std::string family;
  int px;
  tk::Obj tcl() const;
};
Font regular(int px);   // "SFProDisplay Regular"
Font medium(int px);    // "SFProDisplay Medium"
Font semibold(int px);  // "SFProDisplay Semibold"

// A widget's place on the canvas: top-left corner and size, in canvas pixels.
struct Place {
  double x, y, width, height;
};

// One image item: its artwork file and centre.
struct Art {
  std::string file;
  double x, y;
};

// Canvas image centred on (x, y), showing the file's picture (Screen::place_image: the first pictures of a
// canvas are laid onto its background).
tk::CanvasImage canvas_image(Screen& s, const std::string& file, double x, double y);
// Several canvas images in the given order (backdrops, headers).
void canvas_images(Screen& s, const std::vector<Art>& art);
// A rectangle with the given fill and no outline; the card and the content panels are panel-coloured.
tk::CanvasRectangle filled_rect(Screen& s, double x1, double y1, double x2, double y2,
                                std::string_view fill = colour::kPanel);
// Canvas text anchored at its top-left corner.
tk::CanvasText canvas_text(Screen& s, double x, double y, std::string_view text, const Font& font,
                           std::string_view fill);
// Message line: empty text, "SFProDisplay Medium" 12 px, error red. Handlers change its text.
tk::CanvasText message_line(Screen& s, double x, double y);

// Image button. `beneath` is the colour under the button (highlight and active background): the panel on cards
// and panels, the page colour on the page background. `state` and `bg` are for the few buttons that start
// disabled or draw on a background of their own.
struct ButtonLook {
  std::string beneath = colour::kPanel;
  std::optional<std::string> state;
  std::optional<std::string> bg;
};
// command empty: an inert button, drawn the same, a click does nothing.
tk::Button image_button(Screen& s, const std::string& file, const Place& at, std::function<void()> command,
                        const ButtonLook& look = {});
// The same showing a photo the screen loaded before, for buttons that share one image.
tk::Button image_button(Screen& s, const tk::Photo& photo, const Place& at, std::function<void()> command,
                        const ButtonLook& look = {});
// Action buttons that start disabled or change state. A disabled one shows its own disabled picture on a
// background of that picture's body colour (colour::kDisabledBody): Tk draws a stipple in the background colour
// over a disabled image button, which then falls into the body unseen and only dims the label. In any other state
// the button is back on the panel colour (its picture covers the background then).
// The look of a button that starts disabled; its picture is the screen's to choose.
ButtonLook disabled_action();
// Shows `picture` (the one the screen holds under that name, loaded now if it holds none) with `state` ("normal",
// "active" or "disabled") and the background that goes with the state.
void set_action(Screen& s, const tk::Button& button, const std::string& picture, std::string_view state);
// For buttons whose disabled picture is the file's own, named with "_2" before ".png": enabled shows file.
std::string disabled_picture(const std::string& file);
void set_action_state(Screen& s, const tk::Button& button, const std::string& file, bool enabled);

// A live check of a form entry: check runs on every key release in the entry, whatever the key, and on every
// other change of the entry's text, since a paste with the mouse changes it without any key release.
void live_check(Screen& s, const tk::Entry& entry, std::function<void()> check);
// The same for a form that edits its own entries (placeholders that come and go, a reset) and must not be judged
// for that: only the user's edits run the check, a key release at once, a paste (<<Paste>>, <<PasteSelection>>)
// through `deferred` once the pasted text is in.
void live_check_user_edits(Screen& s, const tk::Entry& entry, std::function<void()> check, tk::Timer& deferred);
// Key validation of an amount entry in which a comma is the decimal point, as many keyboards and locales write it:
// `allowed` judges the text the entry would hold with every comma read as a point (so a comma counts as the one
// point an amount may hold), and a comma an accepted edit brought in (typed, pasted) is written as a point once
// the event loop is idle. A validate command that edits its entry makes Tk switch validation off for good, so the
// rewrite runs outside it, with validation off for that moment.
void amount_validation(Screen& s, const tk::Entry& entry, std::function<bool(const std::string&)> allowed);
// A button whose command asks the shell to show the screen `key`, and nothing else.
tk::Button show_button(Screen& s, const std::string& file, const Place& at, std::string key,
                       const ButtonLook& look = {});

// Form field pieces, in the order they are drawn: the frame image (centred on the field), the entry background
// (the artwork named after the entry, centred one pixel below the entry's centre), the entry.
struct EntryLook {
  bool password = false;     // show "*"
  bool placeholder = false;  // grey text until the user types
  bool secret = false;       // a password or a phrase word: a selection in it is offered to no other client
};
tk::CanvasImage entry_background(Screen& s, const std::string& file, const Place& entry);
tk::Entry field_entry(Screen& s, const Place& at, const EntryLook& look = {});
struct FormField {
  tk::CanvasImage frame;
  tk::CanvasImage background;
  tk::Entry entry;
};
FormField form_field(Screen& s, const Art& frame, const std::string& entry_file, const Place& entry,
                     const EntryLook& look = {});

// Field frame swap. Error: red_file is loaded again and shown on every frame of the form. Normal: the frame gets
// the image kept in images under normal_file again.
void show_red_frames(Screen& s, const std::vector<tk::CanvasImage>& frames, const std::string& red_file);
void show_normal_frame(Screen& s, const tk::CanvasImage& frame, const std::string& normal_file);

// Placeholder entry: inserts the placeholder now and binds <FocusIn> (the placeholder goes, text turns white)
// and <FocusOut> (an empty entry gets the placeholder again, grey). The check looks at the text alone.
// With mask_typing, a password field whose placeholder reads plainly: focus-in also masks ("*") what is typed
// next, and focus-out unmasks the placeholder it puts back. The field may hold a password: it is read as a
// secret.
void make_placeholder(Screen& s, const tk::Entry& entry, std::string placeholder, bool mask_typing = false);

// Eye button of a password entry: masked shows masked_icon, plain shows plain_icon. Some screens load the
// masked icon again on every swap, others give back the one loaded at construction (reload_masked false).
// Several eye buttons sharing one plain icon must not reload it (reload_plain false): a reload replaces the photo
// in images, and the buttons still showing the old one would go blank.
struct EyeIcons {
  std::string plain;
  std::string masked = "button_2.png";
  bool reload_masked = true;
  bool reload_plain = true;
};
// The 18x18 button showing the masked icon; command is the screen's show_password.
tk::Button eye_button(Screen& s, const EyeIcons& icons, const Place& at, std::function<void()> show_password);
// show_password: masked -> plain text and the plain icon; otherwise masked and the masked icon.
void toggle_masking(Screen& s, const tk::Entry& entry, const tk::Button& eye, const EyeIcons& icons);
// Masks the entry again (and shows the masked icon) unless it is masked already.
void mask(Screen& s, const tk::Entry& entry, const tk::Button& eye, const EyeIcons& icons);

// A hover tooltip on widget with the program's delay; it belongs to the screen.
void attach_tooltip(Screen& s, const tk::Widget& widget, std::string text);
// Info button: an 18x18 image button whose command writes "button_1 clicked" to standard output (or does
// nothing when prints is false), carrying a tooltip with text.
tk::Button info_button(Screen& s, const std::string& file, const Place& at, std::string text, bool prints = true);

}  // namespace corvelle::screens
