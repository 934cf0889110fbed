/*
 * Lays out one phrase word's box, entry and number around a centre point, and collects the
 * entries' texts in cell order.
 */
#include "screens/onboarding/word_cell.h"

namespace corvelle::screens {

FormField word_cell(Screen& s, const WordCellSpec& cell) {
  // A cell centred at (240, 369) gets its entry at (193, 347), 133 by 42 px.
  FormField f = form_field(s, {cell.box, cell.centre_x, cell.centre_y}, cell.entry_file,
                           {cell.centre_x - 47, cell.centre_y - 22, 133, 42});
  canvas_text(s, cell.number_x, cell.centre_y - 10, cell.number, semibold(16), colour::kText);
  return f;
}

std::vector<std::string> entry_texts(const std::vector<tk::Entry>& entries) {
  std::vector<std::string> texts;
  texts.reserve(entries.size());
  for (const auto& e : entries) texts.push_back(e.get());
  return texts;
}

}  // namespace corvelle::screens
