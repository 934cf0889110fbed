#include "screens/onboarding/window8.h"

#include <algorithm>
#include <string>

#include "app/main_application.h"
#include "engine/engine.h"
#include "screens/onboarding/phrase_page.h"
#include "screens/onboarding/registration.h"
#include "screens/recipes.h"

namespace corvelle::screens {

namespace {

// The numbers' left edges; the two-digit ones stand a little further left.
constexpr double kNumberX[12] = {163, 362, 562, 762, 162, 362, 562, 762, 162, 358, 560, 759};

bool all_filled(const std::vector<crypto::SecretText>& texts) {
  return std::none_of(texts.begin(), texts.end(), [](const crypto::SecretText& t) { return t.empty(); });
}

// One blank between neighbours, whatever the cells hold. The phrase's storage is sized once for all of it, so
// no growing leaves a part of the phrase behind in a freed buffer.
crypto::SecretText join_words(const std::vector<crypto::SecretText>& texts) {
  std::size_t size = texts.empty() ? 0 : texts.size() - 1;
  for (const auto& t : texts) size += t.size();
  crypto::SecretText phrase;
  crypto::SecretString& out = phrase.buffer();
  out.reserve(size);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ' ';
    out += texts[i].view();
  }
  return phrase;
}

}  // namespace

Window8::Window8(const tk::Widget& parent, app::MainApplication& controller)
    : Screen(parent, controller, "assets/build1_frame2") {
  create_canvas();
  phrase_page(*this, 81, 659, 145, 669);
  for (int n = 1; n <= 12; ++n) {
    const int row = (n - 1) / 4, column = (n - 1) % 4;
    entries.push_back(word_cell(*this, {"image_" + std::to_string(n + 4) + ".png", 240.0 + 200 * column,
                                        335.0 + 60 * row, "entry_" + std::to_string(n) + ".png",
                                        std::to_string(n), kNumberX[n - 1]})
                          .entry);
  }
  canvas_text(*this, 404, 205, "Enter your backup phrase", semibold(24), colour::kText);
  canvas_image(*this, "image_17.png", 539, 255);
  button_1 = image_button(*this, "button_1.png", {344, 548, 392, 56}, [this] { recover(); },
                          disabled_action());
  canvas_image(*this, "image_18.png", 540, 75);
  // Below the Recover button, clear of the error picture.
  error_text = message_line(*this, 344, 614);
  for (const auto& e : entries) live_check(*this, e, [this] { check_entries(); });
}

void Window8::check_entries() {
  if (all_filled(entry_texts(entries))) {
    set_action(*this, button_1, "button_2.png", "active");
  } else {
    set_action(*this, button_1, "button_1.png", "disabled");
  }
}

void Window8::recover() {
  // The pending wallet is the one being saved until the save answers.
  if (save_.under_way()) return;
  const std::vector<crypto::SecretText> texts = entry_texts(entries);
  // The cells may have changed since the last check (a paste): judge them again.
  check_entries();
  if (!all_filled(texts)) return;
  error_text.set_text("");
  if (!engine().get_account_eth(join_words(texts).view())) {
    if (image_19) image_19->remove();
    image_19 = canvas_image(*this, "image_19.png", 540, 517);
    return;
  }
  save_registration(
      *this, save_, error_text,
      [this] {
        for (const auto& e : entries) e.set("");
        set_action(*this, button_1, "button_1.png", "disabled");
        controller().show_frame("Window13");
      },
      [this] {
        // The words were right this time: the picture that said otherwise would only mislead beside the message.
        if (image_19) image_19->remove();
        image_19.reset();
      });
}

}  // namespace corvelle::screens
