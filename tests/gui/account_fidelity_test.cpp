// The five account screens as a wallet entry builds them: every canvas text, image and rectangle and every placed
// widget compared with a table of what each screen draws, written down from the screens' layouts (not read off
// the code). The address is that of the signed-in test user; the history is empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/account_screens.h"
#include "gui/screen_layout.h"

namespace corvelle::test {
namespace {

using namespace layout;

// The artwork of one screen's frame, as the frame's per-screen table gives it.
struct Chrome {
  std::vector<Image> backdrops;
  std::string top, foot, log_out;
  std::vector<std::string> menu;  // Dashboard, Send, History, Settings
};
const std::vector<std::string> kMenuFiles = {"button_2.png", "button_3.png", "button_4.png", "button_5.png"};

void add_backdrops(Layout& l, const std::vector<Image>& backdrops) {
  for (const Image& i : backdrops) l.image(i.file, i.x, i.y);
}
// The four menu buttons, the History button one pixel right of the others.
void add_menu(Layout& l, const std::vector<std::string>& files) {
  const double x[4] = {78, 78, 79, 78}, y[4] = {236, 279, 322, 365};
  for (int i = 0; i < 4; ++i) l.widget(button(files.at(i), x[i], y[i], 106, 20));
}
void add_separator(Layout& l) { l.rect(53.5, 665.5, 245, 666, kLabelGrey); }
void add_panel(Layout& l, double bottom) { l.rect(320, 48, 1060, bottom, kPanel); }
void add_tabs(Layout& l, const std::string& first, const std::string& second, double second_height = 37) {
  l.widget(button(first, 334, 68, 350, 37)).widget(button(second, 696, 68, 350, second_height));
}

// Backdrops, side bar, log-out button, foot image, separator line, top image, menu buttons: the order of every
// screen of the section but the password-changed page.
Layout framed(const Chrome& c) {
  Layout l;
  add_backdrops(l, c.backdrops);
  l.rect(0, 0, 300, 720, kPanel).widget(button(c.log_out, 80, 633, 67, 15)).image(c.foot, 149, 688);
  add_separator(l);
  l.image(c.top, 148.96484375, 70);
  add_menu(l, c.menu);
  return l;
}
// Four backdrops around the content panel: below, above, left, right.
std::vector<Image> around(double below, double sides) {
  return {
      {"image_1.png", 682, below}, {"image_2.png", 682, 31}, {"image_3.png", 307, sides}, {"image_4.png", 1063, sides}};
}

Layout history() {
  Layout l = framed({{{"image_1.png", 540, 360}}, "image_3.png", "image_2.png", "button_1.png", kMenuFiles});
  l.widget(button("button_6.png", 1027, 78, 16, 16));
  l.text("Transaction History", 350, 68, medium(16), kWhite).image("image_5.png", 150, 75);
  l.widget({"Frame", "", 320, 104, 0, 0});  // the list's frame takes the size of what it holds
  return l;
}
// The list canvas of the history screen with no rows: the eleven background stripes.
Layout empty_history_list() {
  Layout l;
  for (int k = 0; k < 11; ++k) l.rect(0, 52.0 * k, 740, 52.0 * k + 52, k % 2 ? kPanel : kStripe);
  return l;
}

Layout password_change() {
  Layout l = framed({around(626, 297), "image_6.png", "image_5.png", "button_1.png", kMenuFiles});
  add_panel(l, 550);
  l.image("image_7.png", 690, 174).image("image_8.png", 690, 259);
  for (double y : {251, 311, 371}) l.widget(button("button_6.png", 817, y, 16, 16));
  // Each label lies under its entry, which covers it.
  l.image("entry_1.png", 665, 259).widget(entry(541, 237, 248, 42));
  l.text("Old password", 545, 252, regular(12), kLabelGrey);
  l.image("image_9.png", 690, 319).image("entry_2.png", 665, 319).widget(entry(541, 297, 248, 42));
  l.text("New password", 545, 312, regular(12), kLabelGrey);
  l.image("image_10.png", 690, 379);
  // The action button starts disabled and shows the disabled variant of its picture ("_2"), drawn in the
  // disabled palette: Tk would otherwise stipple the enabled picture, which reads as an active button.
  l.widget(button("button_7_2.png", 528, 443, 324, 48));
  l.image("entry_3.png", 665, 379).widget(entry(541, 357, 248, 42));
  l.text("Repeat New passord", 545, 372, regular(12), kLabelGrey);
  add_tabs(l, "button_8.png", "button_9.png");
  l.image("image_11.png", 150, 75).message_line(545, 407);
  return l;
}

Layout password_gate() {
  Layout l = framed({around(603, 274), "image_6.png", "image_5.png", "button_1.png", kMenuFiles});
  add_panel(l, 508);
  l.image("image_7.png", 690, 198).image("image_8.png", 690, 332);
  l.widget(button("button_6.png", 528, 396, 324, 48)).widget(button("button_7.png", 817, 324, 16, 16));
  l.image("entry_1.png", 665, 332).widget(entry(541, 310, 248, 42));
  l.text("Password", 545, 325, regular(12), kLabelGrey);
  add_tabs(l, "button_8.png", "button_9.png", 39);
  l.image("image_9.png", 150, 75).message_line(545, 360);
  return l;
}

Layout secrets() {
  Layout l = framed({around(650, 321), "image_6.png", "image_5.png", "button_1.png", kMenuFiles});
  add_panel(l, 608);
  l.image("image_7.png", 601, 330).widget(button("button_6.png", 798, 322, 16, 16));
  l.text("Private key", 389, 378, medium(12), kLabelGrey).text(kAlice.address, 389, 323, regular(12), kWhite);
  l.image("image_8.png", 601, 420).widget(button("button_7.png", 798, 412, 16, 16));
  l.text("Address", 389, 288, medium(12), kLabelGrey).text(std::string(58, '*'), 389, 413, regular(12), kWhite);
  l.image("image_9.png", 687, 510);
  l.widget(button("button_8.png", 970, 502, 16, 16)).widget(button("button_9.png", 946, 502, 16, 16));
  l.text("12-word backup phrase", 389, 468, medium(12), kLabelGrey);
  l.text(std::string(85, '*'), 389, 503, regular(12), kWhite).image("image_10.png", 690, 198);
  add_tabs(l, "button_10.png", "button_11.png", 39);
  l.image("image_11.png", 150, 75).widget(button("button_12.png", 774, 412, 16, 16));
  return l;
}

// The password-changed page draws its side bar in an order of its own: top image and menu first, then the
// panel, tabs, header and message, and the log-out button, foot image and separator last.
Layout password_changed() {
  Layout l;
  add_backdrops(l, around(626, 297));
  l.rect(0, 0, 300, 720, kPanel).image("image_5.png", 148.96484375, 70);
  add_menu(l, {"button_1.png", "button_2.png", "button_3.png", "button_4.png"});
  add_panel(l, 550);
  add_tabs(l, "button_5.png", "button_6.png");
  l.image("image_6.png", 150, 75).image("image_7.png", 690, 248).image("image_8.png", 688, 248);
  l.image("image_9.png", 690, 369);
  l.widget(button("button_7.png", 641, 438, 96, 14)).widget(button("button_8.png", 80, 633, 67, 15));
  l.image("image_10.png", 149, 688);
  add_separator(l);
  return l;
}

TEST(AccountFidelity, EveryScreenDrawsItsLayout) {
  Gui gui;
  SignedIn t(gui);
  t.enter();

  const Table table = {
      {"MainWindowH", history()},    {"MainWindowSet", password_change()},   {"MainWindowSet1", password_gate()},
      {"MainWindowSet2", secrets()}, {"MainWindowSet3", password_changed()},
  };
  ASSERT_EQ(table.size(), kAccountScreens.size());
  expect_screens(t.app, table);
  const screens::MainWindowH& h = t.history();
  expect_layout("MainWindowH's list", empty_history_list(), read_canvas(h, h.inner_canvas));
}

}  // namespace
}  // namespace corvelle::test
