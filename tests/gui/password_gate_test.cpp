// The password gate: only the stored password, exactly, shows the secrets screen; everything else marks the
// field and says so, as often as the user tries. The placeholder field masks what is typed, the eye toggles it,
// and leaving by the side bar or tab 1 resets the form.
#include <gtest/gtest.h>

#include "gui/account_screens.h"

namespace corvelle::test {
namespace {

using screens::MainWindowSet1;

// The six values are read together so that one comparison covers the whole form, and a step that
// disturbs something unrelated fails the test as well. Colours are kept as the strings Tk hands
// back, so two spellings of one colour count as different.
struct Form {
  std::string text, fg, show, frame, eye, message;
  bool operator==(const Form&) const = default;
};
// Lets a failed EXPECT_EQ print both forms value by value.
std::ostream& operator<<(std::ostream& os, const Form& f) {
  return os << "{" << f.text << ", " << f.fg << ", show '" << f.show << "', " << f.frame << ", " << f.eye << ", '"
            << f.message << "'}";
}
Form form(MainWindowSet1& s) {
  return {s.entry_1.get(),           s.entry_1.cget("-fg").str(),  s.entry_1.cget("-show").str(),
          picture_of(s, s.image_8), picture_of(s, s.button_7), s.invalid_password.text()};
}

// The form as built and after a reset. The colour is spelled "grey" here, while losing the focus
// with an empty field sets "gray", so a reset and a placeholder that merely came back compare as
// different.
const Form kInitial{"Password", "grey", "", "image_8.png", "button_7.png", ""};
const char* kWrong = "Password is wrong! Try again.";

TEST(PasswordGate, IsBuiltWithThePlaceholderAndAConfirmButtonThatIsAlwaysThere) {
  Gui gui;
  SignedIn t(gui);
  t.enter("MainWindowSet1");
  MainWindowSet1& s = t.gate();
  EXPECT_EQ(form(s), kInitial);
  EXPECT_EQ(placed(s.entry_1), (std::vector<double>{541, 310, 248, 42}));
  EXPECT_EQ(placed(s.button_7), (std::vector<double>{817, 324, 16, 16}));
  EXPECT_EQ(placed(s.confirm), (std::vector<double>{528, 396, 324, 48}));
  EXPECT_EQ(placed(s.tab_2), (std::vector<double>{696, 68, 350, 39}));
  EXPECT_EQ(s.invalid_password.coords(), (std::vector<double>{545, 360}));
  EXPECT_EQ(s.invalid_password.cget("-fill").str(), "#D03939");
  // Unlike the action button of the password change, this one needs no key release first, so the
  // untouched placeholder can be submitted.
  EXPECT_TRUE(enabled(s.confirm));
}

TEST(PasswordGate, OnlyTheStoredPasswordExactlyOpensTheSecrets) {
  struct Case {
    const char* name;
    std::optional<std::string> typed;  // nothing: the placeholder is left as it is
    bool opens;
  };
  // The near misses each rule out a looser comparison: trimming blanks, ignoring case, or
  // accepting the beginning of the password.
  const std::vector<Case> cases = {
      {"the password", plain(kAlice.password), true},
      {"a trailing blank", plain(kAlice.password) + " ", false},
      {"a leading blank", " " + plain(kAlice.password), false},
      {"another case", "S3cret pässword", false},
      {"a prefix", "s3cret", false},
      {"nothing typed: the placeholder is compared", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new window and sign-in for each case, so the red marks of one refusal cannot reach the
    // next.
    Gui gui;
    SignedIn t(gui);
    t.enter("MainWindowSet1");
    MainWindowSet1& s = t.gate();
    if (c.typed) t.type(s.entry_1, *c.typed);
    // Read before the click, because a refusal must leave text and masking as they were: "*" for
    // typed text, but "" for the untouched placeholder.
    const std::string text = s.entry_1.get();
    const std::string show = s.entry_1.cget("-show").str();
    gui.click(s.confirm);
    if (c.opens) {
      EXPECT_EQ(t.visible(), "MainWindowSet2");
      EXPECT_EQ(form(s), kInitial);
    } else {
      EXPECT_EQ(t.visible(), "MainWindowSet1");
      EXPECT_EQ(form(s), (Form{text, "#D03939", show, "image_8_2.png", "button_7.png", kWrong}));
    }
  }
}

// The gate compares whatever text the field holds, with no special case for the placeholder. With
// "Password" stored, confirming the untouched form therefore opens the secrets.
TEST(PasswordGate, AStoredPasswordThatReadsLikeThePlaceholderPassesUntouched) {
  Gui gui;
  engine::UserRecord record = kAlice;
  record.password = "Password";
  SignedIn t(gui, record);
  t.enter("MainWindowSet1");
  gui.click(t.gate().confirm);
  EXPECT_EQ(t.visible(), "MainWindowSet2");
}

TEST(PasswordGate, AStoreThatCannotBeReadChangesNothingOnTheGate) {
  Gui gui;
  SignedIn t(gui);
  t.enter("MainWindowSet1");
  MainWindowSet1& s = t.gate();
  t.type(s.entry_1, plain(kAlice.password));
  const Form before = form(s);
  // The file goes after sign-in and with the right password already typed. That the gate stays
  // shut shows that the click depends on the store on disk, not on a password remembered from
  // sign-in.
  std::filesystem::remove(t.data / "user_data.json");
  testing::internal::CaptureStderr();
  gui.click(s.confirm);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find(plain(kAlice.password)), std::string::npos);
  EXPECT_EQ(t.visible(), "MainWindowSet1");
  // An unreadable store is not treated as a wrong password: no red text, no marked frame, no
  // message.
  EXPECT_EQ(form(s), before);
}

TEST(PasswordGate, WrongAttemptsAreUnlimitedAndTheMarksStayUntilASuccess) {
  Gui gui;
  SignedIn t(gui);
  t.enter("MainWindowSet1");
  MainWindowSet1& s = t.gate();
  t.type(s.entry_1, "guess");
  for (int i = 0; i < 5; ++i) gui.click(s.confirm);
  EXPECT_EQ(s.invalid_password.text(), kWrong);

  // Return does nothing; an edit keeps the red text and the message.
  gui.event(s.entry_1, "<KeyPress-Return>");
  // Typing into a field that holds real text adds to it, giving "guess!", and does not turn it
  // white; the colour changes only when typing replaces the placeholder.
  t.type(s.entry_1, "!");
  EXPECT_EQ(t.visible(), "MainWindowSet1");
  EXPECT_EQ(form(s), (Form{"guess!", "#D03939", "*", "image_8_2.png", "button_7.png", kWrong}));

  // Emptied and left: the placeholder comes back in grey, the marks stay; entered again, typing is white.
  s.entry_1.set("");
  // Setting the text from code does not move the focus, so the event is sent by hand to bring the
  // placeholder back.
  gui.event(s.entry_1, "<FocusOut>");
  EXPECT_EQ(form(s), (Form{"Password", "gray", "", "image_8_2.png", "button_7.png", kWrong}));
  t.type(s.entry_1, plain(kAlice.password));
  EXPECT_EQ(s.entry_1.cget("-fg").str(), "white");
  gui.click(s.confirm);
  EXPECT_EQ(t.visible(), "MainWindowSet2");
  EXPECT_EQ(form(s), kInitial);
}

TEST(PasswordGate, TheEyeTogglesWhateverTheFieldShows) {
  Gui gui;
  SignedIn t(gui);
  t.enter("MainWindowSet1");
  MainWindowSet1& s = t.gate();
  // The placeholder reads plainly while the icon says masked: the first press masks it, the second shows it.
  gui.click(s.button_7);
  // The eye goes by the field's current masking, not by its icon: "" becomes "*" with
  // button_7.png, then "*" becomes "" with button_10.png.
  EXPECT_EQ(s.entry_1.cget("-show").str(), "*");
  EXPECT_EQ(picture_of(s, s.button_7), "button_7.png");
  gui.click(s.button_7);
  EXPECT_EQ(s.entry_1.cget("-show").str(), "");
  EXPECT_EQ(picture_of(s, s.button_7), "button_10.png");

  // A success made with the text readable keeps the readable icon; leaving by the side bar puts it back.
  t.type(s.entry_1, plain(kAlice.password));
  EXPECT_EQ(s.entry_1.cget("-show").str(), "*") << "typing is masked, whatever the icon shows";
  EXPECT_EQ(picture_of(s, s.button_7), "button_10.png");
  // Typing has masked the field again under the readable icon, so a single press is enough to make
  // it readable, and the icon stays the same.
  gui.click(s.button_7);
  ASSERT_EQ(s.entry_1.cget("-show").str(), "");
  gui.click(s.confirm);
  ASSERT_EQ(t.visible(), "MainWindowSet2");
  EXPECT_EQ(picture_of(s, s.button_7), "button_10.png");
  EXPECT_EQ(s.entry_1.get(), "Password");
  EXPECT_EQ(s.entry_1.cget("-show").str(), "");
  // Brings the gate back without pressing any of its buttons, so the icon left over from the
  // success is still there for the side bar to reset.
  t.app.show_frame("MainWindowSet1");
  gui.click(dashboard_button(s));
  EXPECT_EQ(form(s), kInitial);
}

TEST(PasswordGate, LeavingBySideBarOrTab1ResetsTheFormAndTheOwnButtonsDoNothing) {
  Gui gui;
  SignedIn t(gui);
  t.enter("MainWindowSet1");
  MainWindowSet1& s = t.gate();
  const std::vector<std::pair<std::function<tk::Button()>, std::string>> ways = {
      {[&] { return dashboard_button(s); }, "MainWindow"},
      {[&] { return send_button(s); }, "MainWindowSend"},
      {[&] { return history_button(s); }, "MainWindowH"},
      {[&] { return s.tab_1; }, "MainWindowSet"},
  };
  for (const auto& [button, shown] : ways) {
    SCOPED_TRACE(shown);
    t.app.show_frame("MainWindowSet1");
    // Typing, the eye and a refused confirm together change the text, colour, frame, icon and
    // message, so the reset has all five to put back. The rounds share one form, so each also
    // relies on the reset before it.
    t.type(s.entry_1, "wrong");
    gui.click(s.button_7);
    gui.click(s.confirm);
    ASSERT_EQ(s.invalid_password.text(), kWrong);
    gui.click(button());
    EXPECT_EQ(t.visible(), shown);
    EXPECT_EQ(form(s), kInitial);
  }
  t.app.show_frame("MainWindowSet1");
  t.type(s.entry_1, "kept");
  // Tab 2 and the settings button stand for the place already showing, so pressing them must not
  // run the reset that the other buttons do.
  gui.click(s.tab_2);
  gui.click(settings_button(s));
  EXPECT_EQ(t.visible(), "MainWindowSet1");
  EXPECT_EQ(s.entry_1.get(), "kept");
}

}  // namespace
}  // namespace corvelle::test
