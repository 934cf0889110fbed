/*
 * Builds the password-change form and carries the change through. Edits made by the user run
 * check_entries, which switches the action button; pressing it runs change_password, which tests
 * the old password, then the repetition, and only then hands the write to save_. Its callback
 * either leaves the form as it is with a message or resets it and shows MainWindowSet3. Images set
 * later are looked up by file name in images, so the constructor has to load them first.
 */
#include "screens/account/main_window_set.h"

#include <exception>

#include "app/main_application.h"
#include "engine/engine.h"
#include "screens/account/settings_chrome.h"
#include "screens/chrome.h"
#include "screens/recipes.h"
#include "screens/store_save.h"

namespace corvelle::screens {
namespace {

// Each placeholder is used twice: the constructor registers it with make_placeholder and
// form_reset inserts it again. Sharing the constant keeps the two texts equal.
constexpr const char* kOldPlaceholder = "Old Password";
constexpr const char* kNewPlaceholder = "New Password";
constexpr const char* kRepeatPlaceholder = "Repeat New Password";

constexpr const char* kIncorrectPassword = "Incorrect Password";
constexpr const char* kMismatch = "Passwords don't match! Try again.";

// The three eye buttons share both icons, loaded once at construction.
const EyeIcons kEyes{.plain = "button_6_2.png", .masked = "button_6.png", .reload_masked = false,
                     .reload_plain = false};

constexpr const char* kAction = "button_7.png";

// The three rows are 60 pixels apart, and the eye buttons (y 251, 311, 371) and field frames (259,
// 319, 379) keep the same step. Moving a row means moving all of its parts.
const Place kEntry1{541, 237, 248, 42};
const Place kEntry2{541, 297, 248, 42};
const Place kEntry3{541, 357, 248, 42};

}  // namespace

MainWindowSet::MainWindowSet(const tk::Widget& parent, app::MainApplication& controller)
    : Screen(parent, controller, "assets/frame7"), paste_check_(*this) {
  create_canvas();
  settings_frame(*this, 626, 297,
                 {.dashboard = [this] { open_MainWindow(); },
                  .send = [this] { open_MainWindowSend(); },
                  .history = [this] { open_MainWindowH(); },
                  .settings = {}});
  content_panel(*this, 550);
  canvas_image(*this, "image_7.png", 690, 174);

  image_8 = canvas_image(*this, "image_8.png", 690, 259);
  // The error frame is loaded here without being drawn, because change_password later fetches it
  // from images by name. All three fields share it.
  load_images("image_8_2.png");
  // One photo for the three eye buttons: loading it again for each would leave the earlier ones blank.
  const tk::Photo& eye = load_images(kEyes.masked);
  button_6 = image_button(*this, eye, {817, 251, 16, 16}, [this] { show_password(); });
  button_9 = image_button(*this, eye, {817, 311, 16, 16}, [this] { show_password1(); });
  button_10 = image_button(*this, eye, {817, 371, 16, 16}, [this] { show_password2(); });

  // The labels lie under their entries, which cover them.
  entry_background(*this, "entry_1.png", kEntry1);
  entry_1 = field_entry(*this, kEntry1, {.password = false, .placeholder = true, .secret = true});
  canvas_text(*this, 545, 252, "Old password", regular(12), colour::kLabel);

  image_9 = canvas_image(*this, "image_9.png", 690, 319);
  entry_background(*this, "entry_2.png", kEntry2);
  entry_2 = field_entry(*this, kEntry2, {.password = false, .placeholder = true, .secret = true});
  canvas_text(*this, 545, 312, "New password", regular(12), colour::kLabel);

  image_10 = canvas_image(*this, "image_10.png", 690, 379);
  load_images(kAction);
  button_7 = image_button(*this, disabled_picture(kAction), {528, 443, 324, 48}, [this] { change_password(); },
                          disabled_action());

  entry_background(*this, "entry_3.png", kEntry3);
  entry_3 = field_entry(*this, kEntry3, {.password = false, .placeholder = true, .secret = true});
  canvas_text(*this, 545, 372, "Repeat New passord", regular(12), colour::kLabel);

  // Tab 1 stands for this page and gets no command; tab 2 leaves through leave_for, so the form is
  // reset on that way out too.
  const Tabs tabs = tab_pair(*this, "button_8.png", {}, "button_9.png", [this] { open_MainWindowSet1(); });
  tab_1 = tabs.first;
  tab_2 = tabs.second;
  canvas_image(*this, "image_11.png", 150, 75);

  error_text = message_line(*this, 545, 407);

  make_placeholder(*this, entry_1, kOldPlaceholder, true);
  make_placeholder(*this, entry_2, kNewPlaceholder, true);
  make_placeholder(*this, entry_3, kRepeatPlaceholder, true);
  // Not on every change: putting the placeholders back would count as filling the form.
  for (const tk::Entry* e : {&entry_1, &entry_2, &entry_3}) {
    live_check_user_edits(*this, *e, [this] { check_entries(); }, paste_check_);
  }
  // The icon for a readable entry, kEyes.plain. As reload_plain is false, it is not read again at
  // a reveal and has to be in images beforehand.
  load_images("button_6_2.png");
}

void MainWindowSet::check_entries() {
  const bool filled = !entry_1.get_secret().empty() && !entry_2.get_secret().empty() && !entry_3.get_secret().empty();
  set_action_state(*this, button_7, kAction, filled);
}

void MainWindowSet::change_password() {
  // The change is judged against the profile read here; a second press waits for the first one's answer.
  if (save_.under_way()) return;
  // Each entry is read once, so the emptiness test, both checks and the save all work on the same
  // three values.
  const crypto::SecretText old_password = entry_1.get_secret();
  const crypto::SecretText new_password = entry_2.get_secret();
  const crypto::SecretText repeated = entry_3.get_secret();
  // The button may still be enabled from before a change that left an entry empty.
  if (old_password.empty() || new_password.empty() || repeated.empty()) {
    check_entries();
    return;
  }

  engine::Engine& e = engine();
  engine::StoreJson profile = e.get_log_user_profile();
  // The old password is judged first: if it is wrong and the repetition differs as well, only this
  // error is reported.
  if (old_password != engine::profile_text(profile, "password")) {
    error_text.set_text(kIncorrectPassword);
    image_8.set_image(images.at("image_8_2.png"));
    entry_1.configure({{"-fg", colour::kError}});
    return;
  }
  // Reached only with a correct old password, so the first field goes back to white text and its
  // normal frame in case an earlier press marked it wrong. With "abc1" and "abc2" typed, the
  // second and third fields turn red and nothing is saved.
  if (new_password != repeated) {
    entry_2.configure({{"-fg", colour::kError}});
    entry_3.configure({{"-fg", colour::kError}});
    entry_1.configure({{"-fg", "white"}});
    image_9.set_image(images.at("image_8_2.png"));
    image_10.set_image(images.at("image_8_2.png"));
    image_8.set_image(images.at("image_8.png"));
    error_text.set_text(kMismatch);
    return;
  }

  // Saved only if the stored profile is still the one the old password was checked against.
  save_.start(
      *this, [&e, new_password, profile = std::move(profile)] { e.set_log_user_new_password(new_password, profile); },
      [this](std::exception_ptr failure) {
        // A null failure means the write went through. The job holds its own copy of the new
        // password and the moved profile, so it does not depend on the entries while it runs.
        if (failure) {
          // The store keeps the old password until it is written; the user keeps the form to try again.
          error_text.set_text(save_failure_text(failure, kPasswordSaveFailed));
          return;
        }
        // The reset also takes the typed passwords out of the entries, so returning to this page
        // finds only placeholders.
        form_reset();
        controller().show_frame("MainWindowSet3");
      });
}

void MainWindowSet::show_password() { toggle_masking(*this, entry_1, button_6, kEyes); }
void MainWindowSet::show_password1() { toggle_masking(*this, entry_2, button_9, kEyes); }
void MainWindowSet::show_password2() { toggle_masking(*this, entry_3, button_10, kEyes); }

void MainWindowSet::open_MainWindow() { leave_for("MainWindow"); }
void MainWindowSet::open_MainWindowSend() { leave_for("MainWindowSend"); }
void MainWindowSet::open_MainWindowH() { leave_for("MainWindowH"); }
void MainWindowSet::open_MainWindowSet1() { leave_for("MainWindowSet1"); }

// The common way out for the side bar and tab 2: the target screen is shown first, then the form
// is put back.
void MainWindowSet::leave_for(const std::string& key) {
  controller().show_frame(key);
  form_reset();
}

// Returns the form to its starting look, for leave_for and for a successful save alike. Every
// image named here was loaded by the constructor.
void MainWindowSet::form_reset() {
  error_text.set_text("");
  image_8.set_image(images.at("image_8.png"));
  image_9.set_image(images.at("image_9.png"));
  image_10.set_image(images.at("image_10.png"));
  for (const tk::Button* eye : {&button_6, &button_9, &button_10}) eye->set_image(images.at("button_6.png"));
  const std::pair<const tk::Entry*, const char*> fields[] = {
      {&entry_1, kOldPlaceholder}, {&entry_2, kNewPlaceholder}, {&entry_3, kRepeatPlaceholder}};
  for (const auto& [entry, placeholder] : fields) {
    entry->erase(0, "end");
    entry->insert(0, placeholder);
    // An empty -show makes a Tk entry display its characters as they are; with a mask left on, the
    // placeholder would be unreadable.
    entry->configure({{"-fg", "grey"}, {"-show", ""}});
  }
  // Inserting placeholders is not a user edit, so check_entries does not run for it and the button
  // has to be disabled directly.
  set_action_state(*this, button_7, kAction, false);
  canvas().focus();
}

}  // namespace corvelle::screens
