#include "screens/onboarding/window12.h"

#include "app/main_application.h"
#include "engine/engine.h"
#include "screens/onboarding/phrase_page.h"
#include "screens/onboarding/registration.h"
#include "screens/recipes.h"

namespace corvelle::screens {

namespace {

struct AskedWord {
  std::size_t index;  // in the phrase, counted from 0
  double number_x;
};
// The numbers stand 200, 197 and 203 px apart.
constexpr std::array<AskedWord, 4> kAsked = {{{3, 162}, {6, 362}, {8, 559}, {11, 762}}};

std::string box_file(std::size_t cell) { return "image_" + std::to_string(cell + 5) + ".png"; }

}  // namespace

Window12::Window12(const tk::Widget& parent, app::MainApplication& controller)
    : Screen(parent, controller, "assets/build1_frame10") {
  create_canvas();
  phrase_page(*this, 101, 616, 179, 539);
  for (std::size_t cell = 0; cell < kAsked.size(); ++cell) {
    const FormField f = word_cell(*this, {box_file(cell), 240.0 + 200 * cell, 369, "entry_" + std::to_string(cell + 1) + ".png",
                                          std::to_string(kAsked[cell].index + 1), kAsked[cell].number_x});
    boxes.push_back(f.frame);
    entries.push_back(f.entry);
  }
  canvas_text(*this, 405, 239, "Enter your backup phrase", semibold(24), colour::kText);
  canvas_image(*this, "image_9.png", 539, 289);
  button_1 = image_button(*this, "button_1.png", {344, 433, 392, 56}, [this] { create(); },
                          disabled_action());
  canvas_image(*this, "image_10.png", 540, 75);
  // Below the Create button, inside the card.
  error_text = message_line(*this, 344, 499);
  for (const auto& e : entries) live_check(*this, e, [this] { check_entries(); });
}

bool Window12::check_entries() {
  const std::vector<crypto::SecretText> texts = entry_texts(entries);
  const std::vector<crypto::SecretText> words =
      engine().split_mnemonic(engine().get_mnemonic().value_or(crypto::SecretText()).view());
  const tk::Photo& right_mark = load_images("image_12.png");
  bool all_right = true;
  for (std::size_t cell = 0; cell < kAsked.size(); ++cell) {
    const std::size_t i = kAsked[cell].index;
    const bool right = i < words.size() && texts[cell] == words[i];
    // Every box shows its cell as it is now: marked while right, its own picture otherwise.
    if (right) {
      boxes[cell].set_image(right_mark);
    } else {
      show_normal_frame(*this, boxes[cell], box_file(cell));
    }
    all_right = all_right && right;
  }
  if (all_right) {
    set_action(*this, button_1, "button_2.png", "normal");
  } else {
    set_action(*this, button_1, "button_1.png", "disabled");
  }
  return all_right;
}

void Window12::create() {
  if (save_.under_way()) return;
  // The cells may have changed since the last check (a paste): judge them again.
  if (!check_entries()) return;
  save_registration(*this, save_, error_text, [this] {
    // The words belong to the wallet just saved; the next registration gets a wallet of its own.
    for (const auto& e : entries) e.set("");
    controller().show_frame("Window13");
  });
}

}  // namespace corvelle::screens
