// The fourteen onboarding screens as they are built: every canvas text, image and rectangle and every placed
// widget compared with a table of what each screen draws, written down from the screens' layouts (not read off
// the code). Where a screen deliberately draws more than its layout, the table says so and why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/plain_text.h"
#include "engine/engine.h"
#include "gui/onboarding.h"
#include "gui/screen_layout.h"

namespace corvelle::test {
namespace {

using namespace layout;

// Word cells of the phrase screens: the box, the entry background centred one pixel below the entry, the entry
// (133x42, its left edge 47 px left of the box centre) and the word's number.
struct Cell {
  int box, entry_file;  // "image_<box>.png", "entry_<entry_file>.png"
  double x, y;          // box centre
  std::string number;
  double number_x;
};
void add_word_cell(Layout& l, const Cell& c) {
  l.image("image_" + std::to_string(c.box) + ".png", c.x, c.y)
      .image("entry_" + std::to_string(c.entry_file) + ".png", c.x + 19.5, c.y)
      .widget(entry(c.x - 47, c.y - 22, 133, 42))
      .text(c.number, c.number_x, c.y - 10, semibold(16), kWhite);
}

Layout sign_in() {
  Layout l;
  l.image("image_1.png", 150, 360).image("image_2.png", 930, 360).image("image_3.png", 540, 90);
  l.image("image_4.png", 540, 656).rect(300, 170, 780, 610, kPanel);
  l.text("Welcome back", 461, 212.30029296875, semibold(24), kWhite).image("image_5.png", 539, 262.30029296875);
  l.image("image_6.png", 540, 335).image("entry_1.png", 540, 334.69970703125);
  l.widget(entry(402, 306.69970703125, 276, 54));
  l.image("image_7.png", 369.86083984375, 336).image("image_8.png", 540, 435);
  l.widget(button("button_1.png", 705, 426, 18, 18)).widget(button("button_2.png", 675, 426, 18, 18));
  l.text("Account password", 351, 383, medium(12), kLabelGrey).image("entry_2.png", 500, 435);
  l.widget(entry(353, 407, 294, 54)).widget(button("button_4.png", 340, 505, 400, 56));
  l.image("image_9.png", 540, 75);
  l.widget(button("button_5.png", 341, 644, 69, 32)).widget(button("button_6.png", 668, 644, 70, 32));
  l.widget(button("button_7.png", 485, 644, 110, 32));
  l.image("image_11.png", 539, 597).message_line(351, 469);
  return l;
}

// The three introduction pages share one layout; the title, three image centres and one extra image differ.
struct Intro {
  std::string title;
  double title_x, image_2_x, image_4_x;
  bool image_5_over_image_4;
  double above_title_x;
};
Layout intro(const Intro& p) {
  Layout l;
  l.image("image_1.png", 540, 360).rect(300, 145, 780, 665, kPanel);
  l.widget(button("button_1.png", 340, 509, 194, 56)).widget(button("button_2.png", 546, 509, 194, 56));
  l.text(p.title, p.title_x, 395, semibold(20), kWhite);
  l.image("image_2.png", p.image_2_x, 450).image("image_3.png", 540, 75).image("image_4.png", p.image_4_x, 623);
  if (p.image_5_over_image_4) l.image("image_5.png", 540, 623);
  l.image(p.image_5_over_image_4 ? "image_6.png" : "image_5.png", p.above_title_x, 277);
  return l;
}

// The user name and password screens: backdrops, card, the artwork above and below the title.
Layout registration_page(const std::string& title, double title_x, double bottom_y) {
  Layout l;
  l.image("image_1.png", 150, 360).image("image_2.png", 930, 360).image("image_3.png", 540, 81);
  l.image("image_4.png", 540, bottom_y).rect(300, 145, 780, 685, kPanel).image("image_5.png", 540, 257);
  l.text(title, title_x, 368, semibold(24), kWhite).image("image_6.png", 540, 418);
  return l;
}

Layout user_name() {
  Layout l = registration_page("Create local account", 431, 682);
  l.image("image_7.png", 540, 514).text("Username", 350, 462, medium(12), kLabelGrey);
  l.image("entry_1.png", 540, 513.69970703125).widget(entry(402, 485.69970703125, 276, 54));
  l.image("image_8.png", 369.86083984375, 515);
  l.widget(button("button_1.png", 705, 505.69970703125, 18, 18));
  l.widget(button("button_2.png", 340, 583.6997680664062, 194, 56));
  l.widget(button("button_3.png", 546, 583.6997680664062, 194, 56));
  l.image("image_9.png", 540, 75);
  // Also carries "Username already exists!": a name that has a profile cannot be registered again.
  l.message_line(350, 556);
  return l;
}

Layout password() {
  Layout l = registration_page("Account password", 441, 691);
  l.text("Password", 340, 450, medium(12), kLabelGrey).image("image_7.png", 540, 502).image("entry_1.png", 500, 502);
  l.widget(entry(353, 474, 294, 54));
  l.widget(button("button_1.png", 705, 493, 18, 18)).widget(button("button_2.png", 675, 493, 18, 18));
  l.widget(button("button_3.png", 340, 569.6997680664062, 194, 56));
  l.widget(button("button_4.png", 546, 569.6997680664062, 194, 56));
  l.image("image_8.png", 540, 75);
  // The meter: track, one-third bar, two-thirds bar, all empty until the first rating.
  l.rect(350, 552, 730, 554, "").rect(350, 552, 476, 554, "").rect(350, 552, 602, 554, "");
  l.message_line(350, 556);
  return l;
}

Layout confirmation() {
  Layout l = registration_page("Confirm your password", 417, 691);
  l.text("Confirm password", 350, 462, medium(12), kLabelGrey).widget(button("button_1.png", 340, 584, 194, 56));
  l.image("image_7.png", 540, 514).image("entry_1.png", 500, 514).widget(entry(353, 486, 294, 54));
  l.widget(button("button_2.png", 675, 505, 18, 18)).widget(button("button_3.png", 705, 505, 18, 18));
  l.widget(button("button_4.png", 546, 584, 194, 56)).image("image_8.png", 540, 75);
  return l;
}

Layout choice() {
  Layout l;
  l.image("image_1.png", 65, 360).image("image_2.png", 1015, 360).image("image_3.png", 540, 378);
  l.image("image_4.png", 540, 93).image("image_5.png", 540, 645);
  l.widget(button("button_1.png", 128, 163, 404, 442)).widget(button("button_2.png", 548, 163, 404, 442));
  l.image("image_6.png", 540, 75);
  return l;
}

// The wide-card pages of the recovery phrase: side backdrops, the pictures above and below the card, the card.
Layout phrase_page(double top_y, double bottom_y, double card_top, double card_bottom) {
  Layout l;
  l.image("image_1.png", 40, 360).image("image_2.png", 1040, 360).image("image_3.png", 540, top_y);
  l.image("image_4.png", 540, bottom_y).rect(80, card_top, 1000, card_bottom, kPanel);
  return l;
}

Layout recovery() {
  Layout l = phrase_page(81, 659, 145, 669);
  const double number_x[12] = {163, 362, 562, 762, 162, 362, 562, 762, 162, 358, 560, 759};
  for (int n = 1; n <= 12; ++n) {
    const int row = (n - 1) / 4, column = (n - 1) % 4;
    add_word_cell(l, {n + 4, n, 240.0 + 200 * column, 335.0 + 60 * row, std::to_string(n), number_x[n - 1]});
  }
  l.text("Enter your backup phrase", 404, 205, semibold(24), kWhite).image("image_17.png", 539, 255);
  l.widget(button("button_1.png", 344, 548, 392, 56)).image("image_18.png", 540, 75);
  // Added below Recover: "Could not save the wallet!" when the restored wallet cannot be saved (the screen
  // then stays instead of announcing a wallet that was not stored).
  l.message_line(344, 614);
  return l;
}

// Window9 (box unticked) and Window10 (ticked): one layout, the title one pixel apart.
Layout acknowledgement(double title_x) {
  Layout l;
  l.image("image_1.png", 540, 360).rect(300, 145, 780, 685, kPanel).image("image_2.png", 540, 257);
  l.text("Backup your wallet", title_x, 368, semibold(24), kWhite).image("image_3.png", 540, 428);
  l.text("I understand that if I lose my recovery words", 407, 498, medium(16), kWhite);
  l.text("I will not be able to access my wallet", 407, 517, medium(16), kWhite);
  l.widget(button("button_1.png", 340, 583.69970703125, 400, 56)).image("image_4.png", 540, 75);
  l.rect(339, 471, 740, 472.00006103515625, "#242424").widget(button("button_2.png", 371, 495, 24, 24));
  return l;
}

// The phrase display: boxes and numbers cell by cell, then the words from the last cell to the first.
Layout phrase_display(const std::vector<std::string>& words) {
  Layout l = phrase_page(81, 683, 145, 669);
  const double number_x[12] = {157, 356, 556, 755, 156, 356, 556, 755, 156, 352, 553, 752};
  const double word_x[4] = {189, 388, 588, 789};
  for (int n = 1; n <= 12; ++n) {
    const int row = (n - 1) / 4, column = (n - 1) % 4;
    l.image("image_" + std::to_string(n + 4) + ".png", 240.0 + 200 * column, 352.0 + 60 * row);
    l.text(std::to_string(n), number_x[n - 1], 342.0 + 60 * row, semibold(16), kWhite);
  }
  for (int n = 12; n >= 1; --n) {
    const int row = (n - 1) / 4, column = (n - 1) % 4;
    const std::string word = n <= static_cast<int>(words.size()) ? words[n - 1] : "(no word " + std::to_string(n) + ")";
    l.text(word, word_x[column], 342.0 + 60 * row, regular(16), kWhite);
  }
  l.text("Save your backup phrase", 406, 205, semibold(24), kWhite).image("image_17.png", 539, 265);
  l.widget(button("button_1.png", 344, 558, 392, 56)).image("image_18.png", 540, 75);
  l.widget(button("button_2.png", 493, 520, 89, 14));
  return l;
}

Layout phrase_check() {
  Layout l = phrase_page(101, 616, 179, 539);
  const struct {
    std::string number;
    double number_x;
  } asked[4] = {{"4", 162}, {"7", 362}, {"9", 559}, {"12", 762}};
  for (int cell = 0; cell < 4; ++cell) {
    add_word_cell(l, {cell + 5, cell + 1, 240.0 + 200 * cell, 369, asked[cell].number, asked[cell].number_x});
  }
  l.text("Enter your backup phrase", 405, 239, semibold(24), kWhite).image("image_9.png", 539, 289);
  l.widget(button("button_1.png", 344, 433, 392, 56)).image("image_10.png", 540, 75);
  // Added below Create: "Could not save the wallet!" when the new profile cannot be saved.
  l.message_line(344, 499);
  return l;
}

Layout wallet_created() {
  Layout l;
  l.image("image_1.png", 540, 360).rect(300, 165, 780, 625, kPanel).image("image_2.png", 540, 277);
  l.text("Wallet created!", 460, 388, semibold(24), kWhite).image("image_3.png", 539, 448);
  l.widget(button("button_1.png", 384, 507, 312, 56)).image("image_4.png", 540, 75).image("image_5.png", 539, 611);
  // Added between the button and the foot picture: "Could not open the wallet!" when the signed-in screens
  // cannot be built (the user stays here instead of facing a half-built wallet).
  l.message_line(384, 575);
  return l;
}

TEST(OnboardingFidelity, EveryScreenDrawsItsLayout) {
  Gui gui;
  // Continue on the phrase display stays in its first look: its timer does not fire while the test runs.
  app::Timings timings = fast_timings();
  timings.continue_delay_ms = 3'600'000;
  Onboarding o(gui, SignedIn::opens, timings);
  const std::optional<crypto::SecretText> phrase = o.engine.get_mnemonic();
  ASSERT_TRUE(phrase);

  const Table table = {
      {"Window", sign_in()},
      {"Window2", intro({"Digital asset wallet", 457, 540, 538, false, 541})},
      {"Window3", intro({"Your future", 491, 540, 541, false, 541})},
      {"Window4", intro({"Private & Secure", 467, 539, 540, true, 540})},
      {"Window5", user_name()},
      {"Window6", password()},
      {"Window6_2", confirmation()},
      {"Window7", choice()},
      {"Window8", recovery()},
      {"Window9", acknowledgement(440)},
      {"Window10", acknowledgement(439)},
      {"Window11", phrase_display(plain(engine::Engine::split_mnemonic(phrase->view())))},
      {"Window12", phrase_check()},
      {"Window13", wallet_created()},
  };
  ASSERT_EQ(table.size(), kOnboardingKeys.size());
  expect_screens(o.app, table);
}

}  // namespace
}  // namespace corvelle::test
