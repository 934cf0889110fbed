/*
 * Takes the registration's password and rates it while it is typed. A change runs
 * check_password_strength, which converts the text to UTF-16, rates it and redraws the message,
 * the bars and the button positions. Next goes through the same show_rating, then either refuses
 * the text or hands it to the engine and opens Window6_2. The entry keeps its text across page
 * changes until the kRegistrationEnded notice clears it.
 */
#include "screens/onboarding/window6.h"

#include <unicode/ustring.h>

#include <utility>
#include <vector>

#include "app/main_application.h"
#include "engine/engine.h"
#include "screens/onboarding/password_rating.h"
#include "screens/onboarding/registration.h"
#include "screens/onboarding/registration_page.h"
#include "screens/recipes.h"

namespace corvelle::screens {

namespace {

const EyeIcons kEye{"button_5.png"};
constexpr double kHighY = 569.6997680664062;
constexpr double kLowY = 583.6997680664062;
constexpr const char* kRefused = "Try again! Weak password";

// What the meter shows for one rating: message and its colour, then the fills of the track and the two bars.
struct MeterLook {
  const char* message;
  const char* colour;
  const char* track;
  const char* third;
  const char* two_thirds;
};

// Medium leaves the switch and takes the final return, so a value outside the four cases would
// also get the medium look instead of running off the end.
MeterLook meter_look(PasswordRating rating) {
  switch (rating) {
    case PasswordRating::empty:
      return {"", "", "", "", ""};
    case PasswordRating::weak:
      return {"Weak", colour::kError, "#242424", colour::kError, ""};
    case PasswordRating::strong:
      return {"That\u2019s a strong password!", colour::kGreen, colour::kGreen, "", ""};
    case PasswordRating::medium:
      break;
  }
  return {"You can do better", "#FF9316", "#242424", "", "#FF9316"};
}

PasswordRating rate(const crypto::SecretText& password) {
  // The UTF-16 form is a copy of the password as well: it lives in wiped storage (a vector, which keeps no
  // characters inside the object the way a short string would). Malformed bytes count as U+FFFD.
  const std::string_view utf8 = password.view();
  // UTF-16 never needs more units than UTF-8 has bytes: a four-byte character becomes two units, a
  // two-byte one a single unit. The extra unit leaves room for the terminator, so a 10-byte
  // password gets 11 units.
  std::vector<char16_t, crypto::WipingAllocator<char16_t>> units(utf8.size() + 1);
  int32_t length = 0;
  // ICU functions return at once if the status passed in already holds a failure, so it must start
  // as U_ZERO_ERROR.
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(units.data(), static_cast<int32_t>(units.size()), &length, utf8.data(),
                       static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
  // A failed conversion is rated as an empty text, so nothing half-converted reaches the rating.
  if (U_FAILURE(status)) length = 0;
  return rate_password(std::u16string_view(units.data(), static_cast<std::size_t>(length)));
}

}  // namespace

Window6::Window6(const tk::Widget& parent, app::MainApplication& controller)
    : Screen(parent, controller, "assets/build1_frame5") {
  create_canvas();
  registration_page(*this, 691, "Account password", 441);
  canvas_text(*this, 340, 450, "Password", medium(12), colour::kLabel);
  entry_1 = form_field(*this, {"image_7.png", 540, 502}, "entry_1.png", {353, 474, 294, 54},
                       {.password = true, .secret = true})
                .entry;
  live_check(*this, entry_1, [this] { check_password_strength(); });
  info_button(*this, "button_1.png", {705, 493, 18, 18},
              "Enter your account password.\nPssword must contain 1 numeric character\nor upper case letter");
  button_2 = eye_button(*this, kEye, {675, 493, 18, 18}, [this] { show_password(); });
  button_3 = image_button(*this, "button_3.png", {kBackX, kHighY, kStepButtonWidth, kStepButtonHeight},
                          [this] { back(); });
  button_4 = image_button(*this, "button_4.png", {kNextX, kHighY, kStepButtonWidth, kStepButtonHeight},
                          [this] { get_entry(); });
  canvas_image(*this, "image_8.png", 540, 75);
  // The three bars share the left edge 350 and overlap, the later ones lying on top of the track.
  // The track is 380 px wide, the others 126 and 252 px, about one and two thirds of it. They
  // start without a fill, matching the empty rating.
  rectangle = filled_rect(*this, 350, 552, 730, 554, "");
  rectangle2 = filled_rect(*this, 350, 552, 476, 554, "");
  rectangle3 = filled_rect(*this, 350, 552, 602, 554, "");
  text = message_line(*this, 350, 556);
}

// The x positions and sizes repeat those of the constructor, so only the height changes.
void Window6::place_buttons(bool low) {
  const double y = low ? kLowY : kHighY;
  button_3.place(kBackX, y, kStepButtonWidth, kStepButtonHeight);
  button_4.place(kNextX, y, kStepButtonWidth, kStepButtonHeight);
}

void Window6::check_password_strength() { show_rating(entry_1.get_secret()); }

// Returns the rating it has just drawn, so get_entry decides on the same judgement the user sees.
// A weak text, for example, lowers the buttons, shows "Weak" and fills the track and the one-third
// bar, while the two-thirds bar stays blank.
PasswordRating Window6::show_rating(const crypto::SecretText& password) {
  const PasswordRating rating = rate(password);
  place_buttons(rating != PasswordRating::empty);
  const MeterLook look = meter_look(rating);
  text.configure({{"-text", look.message}, {"-fill", look.colour}});
  rectangle.configure({{"-fill", look.track}});
  rectangle2.configure({{"-fill", look.third}});
  rectangle3.configure({{"-fill", look.two_thirds}});
  return rating;
}

void Window6::get_entry() {
  crypto::SecretText password = entry_1.get_secret();
  // The meter is judged afresh: a text that changed without a key release cannot pass on an old rating.
  const PasswordRating rating = show_rating(password);
  if (rating == PasswordRating::empty || rating == PasswordRating::weak) {
    // For an empty text show_rating has just lifted the buttons, so they are lowered again to make
    // room for the refusal. The bars are blanked and the message replaces the one just drawn.
    place_buttons(true);
    for (const auto& bar : {rectangle, rectangle2, rectangle3}) bar.configure({{"-fill", ""}});
    text.configure({{"-text", kRefused}, {"-fill", colour::kError}});
    return;
  }
  // The move empties only this local copy and must come after the rating; the entry still holds
  // the typed text.
  engine().set_password(std::move(password));
  mask(*this, entry_1, button_2, kEye);
  controller().show_frame("Window6_2");
  text.set_text("");
}

void Window6::show_password() { toggle_masking(*this, entry_1, button_2, kEye); }

void Window6::back() {
  // Masking first keeps a revealed password from being readable when the user returns to this
  // page.
  mask(*this, entry_1, button_2, kEye);
  controller().show_frame("Window5");
}

void Window6::notice(std::string_view what) {
  if (what != kRegistrationEnded) return;
  entry_1.set("");  // the text change empties the meter and lifts the buttons
  mask(*this, entry_1, button_2, kEye);
}

}  // namespace corvelle::screens
