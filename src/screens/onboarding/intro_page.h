#pragma once
// The three introduction pages between the sign-in screen and the registration: a backdrop, the card with a
// title and pictures, and a back and a next button. They keep no state.
#include <string_view>

#include "screens/screen.h"

namespace corvelle::screens {

struct IntroPage {
  std::string_view title;
  double title_x;
  double image_2_x;    // picture below the title
  double image_4_x;    // picture below the buttons
  bool image_over_4;   // a second picture ("image_5.png") drawn over it at (540, 623)
  double above_x;      // picture above the title: "image_5.png", or "image_6.png" when image_5 is taken
  const char* back_key;
  const char* next_key;
};

void intro_page(Screen& s, const IntroPage& page);

}  // namespace corvelle::screens
