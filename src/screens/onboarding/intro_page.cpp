/*
 * Draws an introduction page from the values in page, back to front, so the card must precede its
 * title and pictures.
 */
#include "screens/onboarding/intro_page.h"

#include "screens/recipes.h"

namespace corvelle::screens {

void intro_page(Screen& s, const IntroPage& page) {
  canvas_image(s, "image_1.png", 540, 360);
  filled_rect(s, 300, 145, 780, 665);
  // The buttons span 340 to 534 and 546 to 740, leaving 40 px to each card edge.
  show_button(s, "button_1.png", {340, 509, 194, 56}, page.back_key);
  show_button(s, "button_2.png", {546, 509, 194, 56}, page.next_key);
  canvas_text(s, page.title_x, 395, page.title, semibold(20), colour::kText);
  canvas_image(s, "image_2.png", page.image_2_x, 450);
  canvas_image(s, "image_3.png", 540, 75);
  canvas_image(s, "image_4.png", page.image_4_x, 623);
  if (page.image_over_4) canvas_image(s, "image_5.png", 540, 623);
  canvas_image(s, page.image_over_4 ? "image_6.png" : "image_5.png", page.above_x, 277);
}

}  // namespace corvelle::screens
