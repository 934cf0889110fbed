/*
 * Draws both states of the acknowledgement from one layout, back to front, with the keys in page
 * deciding where the buttons lead.
 */
#include "screens/onboarding/backup_page.h"

#include "screens/recipes.h"

namespace corvelle::screens {

void backup_page(Screen& s, const BackupPage& page) {
  canvas_image(s, "image_1.png", 540, 360);
  filled_rect(s, 300, 145, 780, 685);
  canvas_image(s, "image_2.png", 540, 257);
  canvas_text(s, page.title_x, 368, "Backup your wallet", semibold(24), colour::kText);
  canvas_image(s, "image_3.png", 540, 428);
  canvas_text(s, 407, 498, "I understand that if I lose my recovery words", medium(16), colour::kText);
  canvas_text(s, 407, 517, "I will not be able to access my wallet", medium(16), colour::kText);
  const Place continue_at{340, 583.69970703125, 400, 56};
  // A null key never reaches show_button: the disabled button gets an empty command, so it does
  // nothing even if it were enabled later.
  if (page.continue_key) {
    show_button(s, "button_1.png", continue_at, page.continue_key);
  } else {
    image_button(s, "button_1.png", continue_at, {}, disabled_action());
  }
  canvas_image(s, "image_4.png", 540, 75);
  // A separator about 1 px high, from 471 to 472.
  filled_rect(s, 339, 471, 740, 472.00006103515625, "#242424");
  show_button(s, "button_2.png", {371, 495, 24, 24}, page.tick_key);
}

}  // namespace corvelle::screens
