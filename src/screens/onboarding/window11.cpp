/*
 * Creates a wallet when the screen is built and shows its phrase in twelve numbered cells.
 * new_wallet fills mnemonic, which draw_words splits into the labels and copy_to_clipboard reads
 * at the click. Continue starts disabled until a timer calls change_button. When a registration
 * ends, notice wipes the old phrase and runs new_wallet and draw_words again, in that order.
 */
#include "screens/onboarding/window11.h"

#include <exception>
#include <stdexcept>
#include <vector>

#include "app/main_application.h"
#include "app/timings.h"
#include "engine/engine.h"
#include "screens/onboarding/phrase_page.h"
#include "screens/onboarding/registration.h"
#include "screens/recipes.h"

namespace corvelle::screens {

namespace {

// Where cell n's number label and word start; the labels do not share one offset from their boxes.
struct CellText {
  double number_x, word_x;
};
constexpr std::array<CellText, 12> kCells = {{{157, 189}, {356, 388}, {556, 588}, {755, 789},
                                              {156, 189}, {356, 388}, {556, 588}, {755, 789},
                                              {156, 189}, {352, 388}, {553, 588}, {752, 789}}};

// Integer division gives four cells to a row: n = 6 gives 5 / 4 = 1, so y is 402.
double row_y(int n) { return 342 + 60 * ((n - 1) / 4); }

}  // namespace

Window11::Window11(const tk::Widget& parent, app::MainApplication& controller)
    : Screen(parent, controller, "assets/build_frame7") {
  create_canvas();
  phrase_page(*this, 81, 683, 145, 669);
  for (int n = 1; n <= 12; ++n) {
    // Cell 6 gets image_10.png in the second column, at x 240 + 200 = 440 and y 412.
    canvas_image(*this, "image_" + std::to_string(n + 4) + ".png", 240 + 200 * ((n - 1) % 4), row_y(n) + 10);
    canvas_text(*this, kCells[n - 1].number_x, row_y(n), std::to_string(n), semibold(16), colour::kText);
  }
  new_wallet();
  for (int n = 12; n >= 1; --n) {
    // Created last to first but stored by number, so word_texts[0] is still word 1.
    word_texts[n - 1] = canvas_text(*this, kCells[n - 1].word_x, row_y(n), "", regular(16), colour::kText);
  }
  // Needs both the phrase and the labels, so it follows new_wallet and the loop.
  draw_words();
  canvas_text(*this, 406, 205, "Save your backup phrase", semibold(24), colour::kText);
  canvas_image(*this, "image_17.png", 539, 265);
  button_1 = show_button(*this, "button_1.png", {344, 558, 392, 56}, "Window12", disabled_action());
  canvas_image(*this, "image_18.png", 540, 75);
  button_2 = image_button(*this, "button_2.png", {493, 520, 89, 14}, [this] { copy_to_clipboard(); });
  after(timings().continue_delay_ms, [this] { change_button(); });
}

void Window11::new_wallet() {
  engine().create_eth();
  mnemonic = engine().get_mnemonic().value_or(crypto::SecretText());
}

void Window11::draw_words() {
  const std::vector<crypto::SecretText> words = engine().split_mnemonic(mnemonic.view());
  // Checked before a label changes, so a short phrase is never half drawn and words[i] stays in
  // range.
  if (words.size() < word_texts.size()) throw std::runtime_error("the new wallet's phrase has too few words");
  for (std::size_t i = 0; i < word_texts.size(); ++i) word_texts[i].set_text(words[i].view());
}

void Window11::copy_to_clipboard() { controller().secret_clipboard().put(mnemonic.view()); }

void Window11::change_button() {
  set_action(*this, button_1, "button_4.png", "normal");
}

void Window11::notice(std::string_view what) {
  // The shell's notices are told apart by their text; others leave the wallet alone.
  if (what != kRegistrationEnded) return;
  // The saved wallet is no longer shown or copied, whatever happens next.
  mnemonic.clear();
  for (const auto& t : word_texts) t.set_text("");
  new_wallet();
  draw_words();
}

}  // namespace corvelle::screens
