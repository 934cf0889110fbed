#pragma once
// The pages of a recovery phrase (showing it, restoring from it, checking it back): backdrops at the sides, top
// and bottom, a wide card, and cells of a word each.
#include <string>
#include <vector>

#include "crypto/secret_text.h"
#include "screens/recipes.h"

namespace corvelle::screens {

// The backdrop images 1 to 4 (sides at x 40 and 1040, top and bottom centred at x 540) and the card from
// x 80 to 1000.
void phrase_page(Screen& s, double top_y, double bottom_y, double card_top, double card_bottom);

// A cell to type a word in: the word's box, the entry background, the entry (133x42, words show in clear) and
// the word's number to the left of the box.
struct WordCellSpec {
  std::string box;            // box artwork, e.g. "image_5.png"
  double centre_x, centre_y;  // the box's centre; the entry lies 47 px left of it and 22 px above
  std::string entry_file;     // entry background, e.g. "entry_1.png"
  std::string number;         // "1" .. "12"
  double number_x;            // the number's left edge; its top is 10 px above the box's centre
};

// Draws the cell; the result holds the box item and the entry.
FormField word_cell(Screen& s, const WordCellSpec& cell);

// The texts of the entries, in order: words of a recovery phrase, kept as secrets.
std::vector<crypto::SecretText> entry_texts(const std::vector<tk::Entry>& entries);

}  // namespace corvelle::screens
