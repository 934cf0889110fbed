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
const Rect kSideBar{0, 0, 300, 720, kPanel};
const Rect kSeparatorLine{53.5, 665.5, 245, 666, kLabelGrey};
Rect panel(double bottom) { return {320, 48, 1060, bottom, kPanel}; }
// The four menu buttons, the History button one pixel right of the others.
void add_menu(Layout& l, const std::vector<std::string>& files) {
  const double x[4] = {78, 78, 79, 78}, y[4] = {236, 279, 322, 365};
  for (int i = 0; i < 4; ++i) l.widgets.push_back(button(files.at(i), x[i], y[i], 106, 20));
}

// Backdrops, side bar, log-out button, foot image, separator line, top image, menu buttons: the order of every
// screen of the section but the password-changed page.
Layout framed(const Chrome& c) {
  Layout l;
  l.images = c.backdrops;
  l.rects = {kSideBar};
  l.widgets = {button(c.log_out, 80, 633, 67, 15)};
  l.images.push_back({c.foot, 149, 688});
  l.rects.push_back(kSeparatorLine);
  l.images.push_back({c.top, 148.96484375, 70});
  add_menu(l, c.menu);
  return l;
}
// Four backdrops around the content panel: below, above, left, right.
std::vector<Image> around(double below, double sides) {
  return {{"image_1.png", 682, below}, {"image_2.png", 682, 31}, {"image_3.png", 307, sides},
          {"image_4.png", 1063, sides}};
}
const std::vector<std::string> kMenuFiles = {"button_2.png", "button_3.png", "button_4.png", "button_5.png"};
Placed tab_1(const std::string& file) { return button(file, 334, 68, 350, 37); }
Placed tab_2(const std::string& file, double height = 37) { return button(file, 696, 68, 350, height); }

Layout history() {
  Layout l = framed({{{"image_1.png", 540, 360}}, "image_3.png", "image_2.png", "button_1.png", kMenuFiles});
  l.widgets.push_back(button("button_6.png", 1027, 78, 16, 16));
  l.texts = {{"Transaction History", 350, 68, medium(16), kWhite}};
  l.images.push_back({"image_5.png", 150, 75});
  l.widgets.push_back({"Frame", "", 320, 104, 0, 0});  // the list's frame takes the size of what it holds
  return l;
}
// The list canvas of the history screen with no rows: the eleven background stripes.
Layout empty_history_list() {
  Layout l;
  for (int k = 0; k < 11; ++k) l.rects.push_back({0, 52.0 * k, 740, 52.0 * k + 52, k % 2 ? kPanel : kStripe});
  return l;
}

Layout password_change() {
  Layout l = framed({around(626, 297), "image_6.png", "image_5.png", "button_1.png", kMenuFiles});
  l.rects.push_back(panel(550));
  l.images.insert(l.images.end(), {{"image_7.png", 690, 174}, {"image_8.png", 690, 259}});
  for (double y : {251, 311, 371}) l.widgets.push_back(button("button_6.png", 817, y, 16, 16));
  // Each label lies under its entry, which covers it.
  l.images.push_back({"entry_1.png", 665, 259});
  l.widgets.push_back(entry(541, 237, 248, 42));
  l.texts.push_back({"Old password", 545, 252, regular(12), kLabelGrey});
  l.images.insert(l.images.end(), {{"image_9.png", 690, 319}, {"entry_2.png", 665, 319}});
  l.widgets.push_back(entry(541, 297, 248, 42));
  l.texts.push_back({"New password", 545, 312, regular(12), kLabelGrey});
  l.images.push_back({"image_10.png", 690, 379});
  // The action button starts disabled and shows the disabled variant of its picture ("_2"), drawn in the
  // disabled palette: Tk would otherwise stipple the enabled picture, which reads as an active button.
  l.widgets.push_back(button("button_7_2.png", 528, 443, 324, 48));
  l.images.push_back({"entry_3.png", 665, 379});
  l.widgets.push_back(entry(541, 357, 248, 42));
  l.texts.push_back({"Repeat New passord", 545, 372, regular(12), kLabelGrey});
  l.widgets.insert(l.widgets.end(), {tab_1("button_8.png"), tab_2("button_9.png")});
  l.images.push_back({"image_11.png", 150, 75});
  l.texts.push_back({"", 545, 407, medium(12), kErrorRed});
  return l;
}

Layout password_gate() {
  Layout l = framed({around(603, 274), "image_6.png", "image_5.png", "button_1.png", kMenuFiles});
  l.rects.push_back(panel(508));
  l.images.insert(l.images.end(), {{"image_7.png", 690, 198}, {"image_8.png", 690, 332}});
  l.widgets.insert(l.widgets.end(), {button("button_6.png", 528, 396, 324, 48), button("button_7.png", 817, 324, 16, 16)});
  l.images.push_back({"entry_1.png", 665, 332});
  l.widgets.push_back(entry(541, 310, 248, 42));
  l.texts.push_back({"Password", 545, 325, regular(12), kLabelGrey});
  l.widgets.insert(l.widgets.end(), {tab_1("button_8.png"), tab_2("button_9.png", 39)});
  l.images.push_back({"image_9.png", 150, 75});
  l.texts.push_back({"", 545, 360, medium(12), kErrorRed});
  return l;
}

Layout secrets() {
  Layout l = framed({around(650, 321), "image_6.png", "image_5.png", "button_1.png", kMenuFiles});
  l.rects.push_back(panel(608));
  l.images.push_back({"image_7.png", 601, 330});
  l.widgets.push_back(button("button_6.png", 798, 322, 16, 16));
  l.texts.insert(l.texts.end(), {{"Private key", 389, 378, medium(12), kLabelGrey},
                                 {kAlice.address, 389, 323, regular(12), kWhite}});
  l.images.push_back({"image_8.png", 601, 420});
  l.widgets.push_back(button("button_7.png", 798, 412, 16, 16));
  l.texts.insert(l.texts.end(), {{"Address", 389, 288, medium(12), kLabelGrey},
                                 {std::string(58, '*'), 389, 413, regular(12), kWhite}});
  l.images.push_back({"image_9.png", 687, 510});
  l.widgets.insert(l.widgets.end(), {button("button_8.png", 970, 502, 16, 16), button("button_9.png", 946, 502, 16, 16)});
  l.texts.insert(l.texts.end(), {{"12-word backup phrase", 389, 468, medium(12), kLabelGrey},
                                 {std::string(85, '*'), 389, 503, regular(12), kWhite}});
  l.images.push_back({"image_10.png", 690, 198});
  l.widgets.insert(l.widgets.end(), {tab_1("button_10.png"), tab_2("button_11.png", 39)});
  l.images.push_back({"image_11.png", 150, 75});
  l.widgets.push_back(button("button_12.png", 774, 412, 16, 16));
  return l;
}

// The password-changed page draws its side bar in an order of its own: top image and menu first, then the
// panel, tabs, header and message, and the log-out button, foot image and separator last.
Layout password_changed() {
  Layout l;
  l.images = around(626, 297);
  l.rects = {kSideBar};
  l.images.push_back({"image_5.png", 148.96484375, 70});
  add_menu(l, {"button_1.png", "button_2.png", "button_3.png", "button_4.png"});
  l.rects.push_back(panel(550));
  l.widgets.insert(l.widgets.end(), {tab_1("button_5.png"), tab_2("button_6.png")});
  l.images.insert(l.images.end(), {{"image_6.png", 150, 75},
                                   {"image_7.png", 690, 248},
                                   {"image_8.png", 688, 248},
                                   {"image_9.png", 690, 369}});
  l.widgets.insert(l.widgets.end(), {button("button_7.png", 641, 438, 96, 14), button("button_8.png", 80, 633, 67, 15)});
  l.images.push_back({"image_10.png", 149, 688});
  l.rects.push_back(kSeparatorLine);
  return l;
}

TEST(AccountFidelity, EveryScreenDrawsItsLayout) {
  Gui gui;
  SignedIn t(gui);
  t.enter();

  const std::vector<std::pair<std::string, Layout>> table = {
      {"MainWindowH", history()},          {"MainWindowSet", password_change()},
      {"MainWindowSet1", password_gate()}, {"MainWindowSet2", secrets()},
      {"MainWindowSet3", password_changed()},
  };
  ASSERT_EQ(table.size(), kAccountScreens.size());
  for (const auto& [key, expected] : table) {
    const screens::Screen* s = t.app.frame(key);
    ASSERT_NE(s, nullptr) << key;
    expect_layout(key, expected, read_screen(*s));
  }
  const screens::MainWindowH& h = t.history();
  expect_layout("MainWindowH's list", empty_history_list(), read_canvas(h, h.inner_canvas));
}

}  // namespace
}  // namespace corvelle::test
