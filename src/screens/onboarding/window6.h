#pragma once
// The password step of a registration, with the strength meter: three bars and a message line that rate the
// typed text on every change. Next accepts only a password that is neither empty nor weak.
#include <string>
#include <string_view>

#include "crypto/secret_text.h"
#include "screens/onboarding/password_rating.h"
#include "screens/screen.h"
#include "tk/widget.h"

namespace corvelle::screens {

class Window6 : public Screen {
 public:
  Window6(const tk::Widget& parent, app::MainApplication& controller);

  void check_password_strength();
  // Next.
  void get_entry();
  void show_password();
  void back();

  // The typed password is cleared once the registration it belongs to is saved.
  void notice(std::string_view what) override;

  tk::Entry entry_1;
  tk::Button button_2;  // eye
  tk::Button button_3;  // Back
  tk::Button button_4;  // Next
  tk::CanvasText text;  // message line
  tk::CanvasRectangle rectangle, rectangle2, rectangle3;  // track, one-third bar, two-thirds bar

 private:
  // Back and Next sit 14 px lower while the meter shows something.
  void place_buttons(bool low);
  // Rates the text and shows the rating on the meter.
  PasswordRating show_rating(const crypto::SecretText& password);
};

}  // namespace corvelle::screens
