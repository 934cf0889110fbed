// The three form steps of a registration: the user name, the password with its strength meter, and the
// confirmation.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "gui/onboarding.h"
#include "screens/onboarding/window5.h"
#include "screens/onboarding/window6.h"
#include "screens/onboarding/window6_2.h"
#include "support/store_files.h"

namespace corvelle::test {
namespace {

// Where Back and Next are placed; the placer keeps whole pixels.
const long kHigh = std::lround(569.6997680664062), kLow = std::lround(583.6997680664062);

// ---- User name ------------------------------------------------------------------------------------------

TEST(UserNameStep, NextTable) {
  struct Case {
    const char* typed;
    const char* message;  // "" when accepted
  };
  const Case cases[] = {
      {"", "Invalid username!"},
      {"alice", "Username already exists!"},  // a stored profile is never registered over
      {"Alice", ""},                          // names are compared exactly
      {" ", ""},
      {"  dave  ", ""},
      {"Zoë", ""},
  };
  for (const Case& c : cases) {
    Gui gui;
    Onboarding t(gui);
    t.store_profile("alice", "Secret123");
    t.engine.set_username("before");
    auto& w = t.screen<screens::Window5>("Window5");
    t.app.show_frame("Window5");
    w.entry_1.set(c.typed);
    w.button_3.invoke();
    SCOPED_TRACE(std::string("'") + c.typed + "'");
    EXPECT_EQ(w.text.text(), c.message);
    EXPECT_EQ(w.text.cget("-fill").str(), "#D03939");
    if (*c.message) {
      EXPECT_EQ(t.visible(), "Window5");
      EXPECT_EQ(t.engine.get_username(), "before");
    } else {
      EXPECT_EQ(t.visible(), "Window6");
      EXPECT_EQ(t.engine.get_username(), c.typed) << "the name reaches the engine as typed";
    }
  }
}

TEST(UserNameStep, ARefusalStaysUntilTheNextAcceptedName) {
  Gui gui;
  Onboarding t(gui);
  auto& w = t.screen<screens::Window5>("Window5");
  w.button_3.invoke();
  t.app.show_frame("Window3");
  t.app.show_frame("Window5");
  EXPECT_EQ(w.text.text(), "Invalid username!");
  w.entry_1.set("erin");
  w.button_3.invoke();
  EXPECT_EQ(w.text.text(), "");
  EXPECT_EQ(w.entry_1.get(), "erin");
}

// A store that cannot be read cannot tell whether the name is free: Next says so and keeps the form, and
// goes on once the store reads again. Both a store the key does not open and a file that cannot be read.
TEST(UserNameStep, AnUnreadableStoreKeepsTheFormWithAMessage) {
  const std::function<void(const std::filesystem::path&)> breakages[] = {
      [](const std::filesystem::path& store) { write_text(store, "not a token"); },
      [](const std::filesystem::path& store) { std::filesystem::create_directory(store); },
  };
  for (const auto& break_store : breakages) {
    Gui gui;
    Onboarding t(gui);
    t.store_profile("alice", "Secret123");
    const std::filesystem::path store = t.data.path() / "user_data.json";
    std::filesystem::remove(store);
    break_store(store);
    t.engine.set_username("before");
    auto& w = t.screen<screens::Window5>("Window5");
    t.app.show_frame("Window5");
    w.entry_1.set("bob");
    w.button_3.invoke();
    EXPECT_EQ(w.text.text(), "Could not read the user store!");
    EXPECT_EQ(w.text.cget("-fill").str(), "#D03939");
    EXPECT_EQ(t.visible(), "Window5");
    EXPECT_EQ(w.entry_1.get(), "bob");
    EXPECT_EQ(t.engine.get_username(), "before");

    std::filesystem::remove_all(store);
    w.button_3.invoke();
    EXPECT_EQ(t.visible(), "Window6");
    EXPECT_EQ(w.text.text(), "");
    EXPECT_EQ(t.engine.get_username(), "bob");
  }
}

// ---- Password and strength meter --------------------------------------------------------------------

struct Meter {
  std::string message, colour, track, third, two_thirds;
  long buttons_y;
  bool operator==(const Meter&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Meter& m) {
  return os << "'" << m.message << "' " << m.colour << " [" << m.track << "|" << m.third << "|" << m.two_thirds
            << "] y=" << m.buttons_y;
}

// The y a widget is placed at on the canvas, as given to the placer.
long placed_y(const tk::Widget& w) {
  const auto info = w.interp().call("place", "info", w.path()).to_list();
  for (std::size_t i = 0; i + 1 < info.size(); i += 2) {
    if (info[i].str() == "-y") return std::lround(info[i + 1].to_double());
  }
  return -1;
}

Meter meter(screens::Window6& w) {
  EXPECT_EQ(placed_y(w.button_3), placed_y(w.button_4)) << "Back and Next move together";
  return {w.text.text(),
          w.text.cget("-fill").str(),
          w.rectangle.cget("-fill").str(),
          w.rectangle2.cget("-fill").str(),
          w.rectangle3.cget("-fill").str(),
          placed_y(w.button_4)};
}

const Meter kEmpty{"", "", "", "", "", kHigh};
const Meter kWeak{"Weak", "#D03939", "#242424", "#D03939", "", kLow};
const Meter kStrong{"That\u2019s a strong password!", "#1ACD8D", "#1ACD8D", "", "", kLow};
const Meter kMedium{"You can do better", "#FF9316", "#242424", "", "#FF9316", kLow};
const Meter kRefused{"Try again! Weak password", "#D03939", "", "", "", kLow};

struct PasswordPage {
  explicit PasswordPage(Gui& gui) : t(gui), w(t.screen<screens::Window6>("Window6")) { t.app.show_frame("Window6"); }
  Onboarding t;
  screens::Window6& w;
};

TEST(PasswordStep, TheMeterRatesEveryChange) {
  struct Case {
    const char* text;
    const Meter& shows;
  };
  const Case cases[] = {
      {"", kEmpty},
      {"Abcde1", kWeak},
      {"Abcdef1", kWeak},           // all three classes, 7 characters
      {"Abcdefg1", kStrong},        // the same in 8
      {"abcdefgh", kMedium},        // one case only
      {"ABCDEFGH1", kMedium},       // digits with one case
      {"Abcdefgh", kMedium},        // both cases, no digit
      {"12345678", kMedium},
      {"        ", kMedium},        // spaces count
      {"!@#$%^&*()", kMedium},
      {"\u03a3\u03b1\u03c32\u03c3\u03c3\u03c3\u03c3", kStrong},  // Greek capital and small letters, a digit
      {"Abcdefg\u00b2", kStrong},  // a superscript two is a digit
      {"Abcdefg\u0663", kStrong},  // an Arabic-Indic three is a digit
      {"\u00c9t\u00e9\u00e9t\u00e9\u00e9\u00e9", kMedium},  // letters outside ASCII, no digit
      {"\u00c9t\u00e9", kWeak},    // counted in characters, not bytes
      {"Ab1\u4e2d\u6587\u5b57\u7b26\u4e32", kStrong},  // letters without case count toward the length only
  };
  Gui gui;
  PasswordPage p(gui);
  auto& [t, w] = p;
  for (const Case& c : cases) {
    gui.type(w.entry_1, "x");  // something else first, so that each case is a change
    w.entry_1.set(c.text);
    gui.key_release(w.entry_1, "a");
    gui.settle();
    EXPECT_EQ(meter(w), c.shows) << "case " << (&c - cases);
  }
}

TEST(PasswordStep, NextRefusesEmptyAndWeakAndAcceptsTheRest) {
  Gui gui;
  PasswordPage p(gui);
  auto& [t, w] = p;
  w.button_4.invoke();
  gui.settle();
  EXPECT_EQ(meter(w), kRefused);
  EXPECT_FALSE(t.engine.get_password().has_value());
  w.button_4.invoke();
  gui.settle();
  EXPECT_EQ(meter(w), kRefused) << "a second Next with nothing changed is refused again";
  w.check_password_strength();  // what any key release runs, a Shift that changes nothing included
  EXPECT_EQ(meter(w), kEmpty) << "a key release rates the text again";

  w.button_2.invoke();  // shown in clear
  gui.type(w.entry_1, "Abc1");
  w.button_4.invoke();
  gui.settle();
  EXPECT_EQ(meter(w), kRefused);
  EXPECT_EQ(w.entry_1.cget("-show").str(), "") << "a refusal leaves the entry as it was";

  gui.type(w.entry_1, "  xyz");  // "Abc1  xyz"
  w.button_4.invoke();
  gui.settle();
  EXPECT_TRUE(t.engine.get_password() == "Abc1  xyz");
  EXPECT_EQ(t.visible(), "Window6_2");
  EXPECT_EQ(w.text.text(), "");
  EXPECT_EQ(w.entry_1.cget("-show").str(), "*");
  EXPECT_EQ(Onboarding::shows(w, w.button_2), "button_2.png");

  // Back from the confirmation finds the masked password, the bars of its rating and no message; Next takes
  // the same password again.
  t.app.show_frame("Window6");
  EXPECT_TRUE(w.entry_1.get() == "Abc1  xyz");
  EXPECT_EQ(w.rectangle.cget("-fill").str(), "#1ACD8D");
  w.button_4.invoke();
  EXPECT_EQ(t.visible(), "Window6_2");
}

// A weak text that arrives without a key release (a paste with the mouse) is rated and refused all the same.
TEST(PasswordStep, APastedWeakPasswordCannotPass) {
  Gui gui;
  PasswordPage p(gui);
  auto& [t, w] = p;
  gui.type(w.entry_1, "Abcdefg1");
  EXPECT_EQ(meter(w), kStrong);
  tk::clipboard_set(gui.interp(), "pw1");
  w.entry_1.set("");
  gui.event(w.entry_1, "<<Paste>>");
  gui.settle();
  EXPECT_EQ(w.entry_1.get(), "pw1");
  EXPECT_EQ(meter(w), kWeak);
  w.button_4.invoke();
  EXPECT_EQ(meter(w), kRefused);
  EXPECT_FALSE(t.engine.get_password().has_value());
  EXPECT_EQ(t.visible(), "Window6");
}

TEST(PasswordStep, EyeAndBack) {
  Gui gui;
  PasswordPage p(gui);
  auto& [t, w] = p;
  gui.type(w.entry_1, "abc");
  w.button_2.invoke();
  EXPECT_EQ(w.entry_1.cget("-show").str(), "");
  EXPECT_EQ(Onboarding::shows(w, w.button_2), "button_5.png");
  w.button_3.invoke();
  EXPECT_EQ(t.visible(), "Window5");
  EXPECT_EQ(w.entry_1.cget("-show").str(), "*");
  EXPECT_EQ(Onboarding::shows(w, w.button_2), "button_2.png");
  EXPECT_EQ(meter(w), kWeak) << "Back leaves the text and the meter";
}

// ---- Confirmation ---------------------------------------------------------------------------------------

struct Confirmation {
  explicit Confirmation(Gui& gui) : t(gui), w(t.screen<screens::Window6_2>("Window6_2")) {
    t.engine.set_password("Abc 123x");
    t.app.show_frame("Window6_2");
  }
  void next(const std::string& typed) {
    w.entry_1.set(typed);
    w.button_4.invoke();
    t.gui.settle();
  }
  bool red() {
    const std::string label = w.confirm_text.cget("-fill").str();
    const std::string frame = Onboarding::shows(w, w.image_7);
    EXPECT_EQ(label == "#D03939", frame == "image_7_2.png") << "label and frame turn red together";
    return label == "#D03939";
  }
  Onboarding t;
  screens::Window6_2& w;
};

TEST(ConfirmationStep, OnlyTheExactPasswordMatches) {
  for (const char* typed : {"", "abc 123x", "Abc 123x ", " Abc 123x", "Abc  123x"}) {
    Gui gui;
    Confirmation c(gui);
    c.next(typed);
    EXPECT_TRUE(c.red());
    EXPECT_EQ(c.t.visible(), "Window6_2");
    EXPECT_TRUE(c.w.entry_1.get() == typed);
  }
}

TEST(ConfirmationStep, RedStaysThroughBackUntilAMatch) {
  Gui gui;
  Confirmation c(gui);
  c.next("wrong");
  c.next("wrong again");
  EXPECT_TRUE(c.red());
  c.w.show_password();
  c.t.click_at(340 + 97, 584 + 28);  // Back
  EXPECT_EQ(c.t.visible(), "Window6");
  EXPECT_EQ(c.w.entry_1.cget("-show").str(), "*");
  EXPECT_EQ(Onboarding::shows(c.w, c.w.button_2), "button_2.png");
  c.t.app.show_frame("Window6_2");
  EXPECT_TRUE(c.red());
  EXPECT_EQ(c.w.entry_1.get(), "wrong again");

  // Back on the password step may set another password; Next compares with the one of the moment.
  c.t.engine.set_password("Other 1x");
  c.w.show_password();
  c.next("Other 1x");
  EXPECT_EQ(c.t.visible(), "Window7");
  EXPECT_FALSE(c.red());
  EXPECT_EQ(c.w.entry_1.cget("-show").str(), "*");
}

}  // namespace
}  // namespace corvelle::test
