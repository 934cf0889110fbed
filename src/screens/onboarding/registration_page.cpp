/*
 * Draws what the registration steps share, back to front, so a step calls it before adding its own
 * field and buttons, or the card would cover canvas items drawn earlier.
 */
#include "screens/onboarding/registration_page.h"

#include "screens/recipes.h"

namespace corvelle::screens {

void registration_page(Screen& s, double bottom_y, std::string_view title, double title_x) {
  canvas_images(s, {{"image_1.png", 150, 360}, {"image_2.png", 930, 360}, {"image_3.png", 540, 81},
                    {"image_4.png", 540, bottom_y}});
  filled_rect(s, 300, 145, 780, 685);
  canvas_image(s, "image_5.png", 540, 257);
  canvas_text(s, title_x, 368, title, semibold(24), colour::kText);
  canvas_image(s, "image_6.png", 540, 418);
}

}  // namespace corvelle::screens
