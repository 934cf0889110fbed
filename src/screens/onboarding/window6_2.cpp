/*
 * Compares the retyped password with the one Window6 left in the engine. A match leads to Window7,
 * and a mismatch keeps the page and marks the field red. Both ways of leaving mask the entry
 * again, while its text stays until the kRegistrationEnded notice clears it.
 */
#include "screens/onboarding/window6_2.h"

#include "app/main_application.h"
#include "engine/engine.h"
#include "screens/onboarding/registration.h"
#include "screens/onboarding/registration_page.h"
#include "screens/recipes.h"

namespace corvelle::screens {

namespace {

// The masked icon is the one loaded with the screen; only the plain icon is read again.
const EyeIcons kEye{"button_5.png", "button_2.png", false};
constexpr double kButtonY = 584;

}  // namespace

Window6_2::Window6_2(const tk::Widget& parent, app::MainApplication& controller)
    : Screen(parent, controller, "assets/build1_frame11") {
  create_canvas();
  registration_page(*this, 691, "Confirm your password", 417);
  // The label and the frame are kept as members because check_passwords recolours them.
  confirm_text = canvas_text(*this, 350, 462, "Confirm password", medium(12), colour::kLabel);
  image_button(*this, "button_1.png", {kBackX, kButtonY, kStepButtonWidth, kStepButtonHeight}, [this] { back(); });
  const FormField field =
      form_field(*this, {"image_7.png", 540, 514}, "entry_1.png", {353, 486, 294, 54}, {.password = true, .secret = true});
  image_7 = field.frame;
  entry_1 = field.entry;
  button_2 = eye_button(*this, kEye, {675, 505, 18, 18}, [this] { show_password(); });
  info_button(*this, "button_3.png", {705, 505, 18, 18}, "Re-enter your password", false);
  button_4 = image_button(*this, "button_4.png", {kNextX, kButtonY, kStepButtonWidth, kStepButtonHeight},
                          [this] { check_passwords(); });
  canvas_image(*this, "image_8.png", 540, 75);
}

void Window6_2::show_password() { toggle_masking(*this, entry_1, button_2, kEye); }

void Window6_2::check_passwords() {
  const crypto::SecretText confirmation = entry_1.get_secret();
  const std::optional<crypto::SecretText> password = engine().get_password();
  // With no pending password the comparison is skipped and the confirmation counts as a mismatch,
  // even if it is empty.
  if (password && *password == confirmation) {
    mask(*this, entry_1, button_2, kEye);
    controller().show_frame("Window7");
    // An earlier mismatch may have left the label and frame red; they are reset here so that
    // coming back shows a normal field.
    confirm_text.set_fill(colour::kLabel);
    show_normal_frame(*this, image_7, "image_7.png");
    return;
  }
  confirm_text.set_fill(colour::kError);
  show_red_frames(*this, {image_7}, "image_7_2.png");
}

void Window6_2::back() {
  mask(*this, entry_1, button_2, kEye);
  controller().show_frame("Window6");
}

void Window6_2::notice(std::string_view what) {
  // Other notices leave the typed confirmation and its masking as they are.
  if (what != kRegistrationEnded) return;
  entry_1.set("");
  mask(*this, entry_1, button_2, kEye);
}

}  // namespace corvelle::screens
