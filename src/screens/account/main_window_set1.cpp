/*
 * Asks for the account password again before the secrets screen is shown. compare_passwords reads
 * the entry and the engine's stored password at each press: a match clears the form and shows
 * MainWindowSet2, a mismatch marks the field and stays. Both leave_for and a match go through
 * clear_form, so the typed password does not remain in the entry after either.
 */
#include "screens/account/main_window_set1.h"

#include "app/main_application.h"
#include "engine/engine.h"
#include "screens/account/settings_chrome.h"
#include "screens/chrome.h"
#include "screens/recipes.h"

namespace corvelle::screens {
namespace {

constexpr const char* kPlaceholder = "Password";
constexpr const char* kWrongPassword = "Password is wrong! Try again.";

// The shown icon is read from its file at every reveal; the masked one is the icon loaded at construction.
const EyeIcons kEye{.plain = "button_10.png", .masked = "button_7.png", .reload_masked = false,
                    .reload_plain = true};

const Place kEntry{541, 310, 248, 42};

}  // namespace

MainWindowSet1::MainWindowSet1(const tk::Widget& parent, app::MainApplication& controller)
    : Screen(parent, controller, "assets/frame8") {
  create_canvas();
  settings_frame(*this, 603, 274,
                 {.dashboard = [this] { open_MainWindow(); },
                  .send = [this] { open_MainWindowSend(); },
                  .history = [this] { open_MainWindowH(); },
                  .settings = {}});
  content_panel(*this, 508);
  canvas_image(*this, "image_7.png", 690, 198);

  image_8 = canvas_image(*this, "image_8.png", 690, 332);
  // Loaded ahead without being drawn: compare_passwords takes this error frame from images by name
  // after a mismatch.
  load_images("image_8_2.png");
  confirm = image_button(*this, "button_6.png", {528, 396, 324, 48}, [this] { compare_passwords(); });
  button_7 = eye_button(*this, kEye, {817, 324, 16, 16}, [this] { show_password(); });
  entry_background(*this, "entry_1.png", kEntry);
  entry_1 = field_entry(*this, kEntry, {.password = false, .placeholder = true, .secret = true});
  canvas_text(*this, 545, 325, "Password", regular(12), colour::kLabel);

  // Tab 2 is this page's own: a click on it has nothing to do.
  const Tabs tabs = tab_pair(*this, "button_8.png", [this] { open_MainWindowSet(); }, "button_9.png", [] {}, 39);
  tab_1 = tabs.first;
  tab_2 = tabs.second;
  canvas_image(*this, "image_9.png", 150, 75);

  make_placeholder(*this, entry_1, kPlaceholder, true);
  invalid_password = message_line(*this, 545, 360);
}

void MainWindowSet1::show_password() { toggle_masking(*this, entry_1, button_7, kEye); }

void MainWindowSet1::compare_passwords() {
  const crypto::SecretText typed = entry_1.get_secret();
  if (typed == engine().get_log_user_password()) {
    // The eye keeps its icon here; only leaving by the side bar or tab 1 puts the masked one back.
    clear_form();
    controller().show_frame("MainWindowSet2");
  } else {
    // The typed text stays in the entry so that it can be corrected. The message and the error
    // frame last until clear_form takes them back, and another wrong attempt simply sets them
    // again.
    invalid_password.set_text(kWrongPassword);
    image_8.set_image(images.at("image_8_2.png"));
    entry_1.configure({{"-fg", colour::kError}});
  }
}

void MainWindowSet1::open_MainWindow() { leave_for("MainWindow"); }
void MainWindowSet1::open_MainWindowSend() { leave_for("MainWindowSend"); }
void MainWindowSet1::open_MainWindowH() { leave_for("MainWindowH"); }
void MainWindowSet1::open_MainWindowSet() { leave_for("MainWindowSet"); }

// The eye icon is put back here and not in clear_form, because compare_passwords calls clear_form
// too and leaves the icon alone.
void MainWindowSet1::leave_for(const std::string& key) {
  controller().show_frame(key);
  button_7.set_image(images.at(kEye.masked));
  clear_form();
}

// Erasing comes before inserting, otherwise the placeholder would be put in front of the typed
// password instead of replacing it.
void MainWindowSet1::clear_form() {
  invalid_password.set_text("");
  image_8.set_image(images.at("image_8.png"));
  entry_1.erase(0, "end");
  entry_1.insert(0, kPlaceholder);
  // The empty -show lifts the mask, so that the word "Password" is readable and not a row of mask
  // characters.
  entry_1.configure({{"-fg", "grey"}, {"-show", ""}});
  canvas().focus();
}

}  // namespace corvelle::screens
