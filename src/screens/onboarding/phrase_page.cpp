/*
 * Provides the shared backdrop, the word cells and the reading of their entries for the recovery
 * phrase pages.
 */
#include "screens/onboarding/phrase_page.h"

namespace corvelle::screens {

void phrase_page(Screen& s, double top_y, double bottom_y, double card_top, double card_bottom) {
  canvas_images(s, {{"image_1.png", 40, 360}, {"image_2.png", 1040, 360}, {"image_3.png", 540, top_y},
                    {"image_4.png", 540, bottom_y}});
  filled_rect(s, 80, card_top, 1000, card_bottom);
}

FormField word_cell(Screen& s, const WordCellSpec& cell) {
  // A box centred at (200, 300) puts the entry's corner at (153, 278), and the entry ends at x
  // 286.
  FormField f = form_field(s, {cell.box, cell.centre_x, cell.centre_y}, cell.entry_file,
                           {cell.centre_x - 47, cell.centre_y - 22, 133, 42}, {.secret = true});
  canvas_text(s, cell.number_x, cell.centre_y - 10, cell.number, semibold(16), colour::kText);
  return f;
}

std::vector<crypto::SecretText> entry_texts(const std::vector<tk::Entry>& entries) {
  std::vector<crypto::SecretText> texts;
  // With the room reserved, push_back never reallocates, so secrets already read are not moved to
  // new memory.
  texts.reserve(entries.size());
  for (const auto& e : entries) texts.push_back(e.get_secret());
  return texts;
}

}  // namespace corvelle::screens
