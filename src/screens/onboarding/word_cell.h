#pragma once
// A cell of a recovery phrase form: the word's box, the entry background, the entry (133x42, words show in
// clear) and the word's number to the left of the box.
#include <string>

#include "screens/recipes.h"

namespace corvelle::screens {

struct WordCellSpec {
  std::string box;          // box artwork, e.g. "image_5.png"
  double centre_x, centre_y;  // the box's centre; the entry lies 47 px left of it and 22 px above
  std::string entry_file;   // entry background, e.g. "entry_1.png"
  std::string number;       // "1" .. "12"
  double number_x;          // the number's left edge; its top is 10 px above the box's centre
};

// Draws the cell; the result holds the box item and the entry.
FormField word_cell(Screen& s, const WordCellSpec& cell);

// The texts of the entries, in order.
std::vector<std::string> entry_texts(const std::vector<tk::Entry>& entries);

}  // namespace corvelle::screens
