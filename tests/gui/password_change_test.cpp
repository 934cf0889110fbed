// The password change: its form as built, the placeholder fields that mask what is typed, the live check of
// the action button, the two checks and the change, the save that fails, the eye buttons, and the form reset on
// every way out. Then the page that confirms a change.
#include <gtest/gtest.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "engine/atomic_file.h"
#include "engine/store_json.h"
#include "gui/account_screens.h"
#include "support/store_files.h"

namespace corvelle::test {
namespace {

using screens::MainWindowSet;

struct Field {
  tk::Entry entry;
  std::string placeholder;
};

std::vector<Field> fields(MainWindowSet& s) {
  return {{s.entry_1, "Old Password"}, {s.entry_2, "New Password"}, {s.entry_3, "Repeat New Password"}};
}

// What the user sees of a field: its text, colour and masking, and the picture of its frame.
struct Look {
  std::string text, fg, show;
  Picture frame;
  bool operator==(const Look&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Look& l) {
  return os << "{" << l.text << ", " << l.fg << ", show '" << l.show << "', " << l.frame << "}";
}
Look look(MainWindowSet& s, const tk::Entry& e, const tk::CanvasImage& frame) {
  return {e.get(), e.cget("-fg").str(), e.cget("-show").str(), picture_of(s, frame)};
}

void expect_initial_form(MainWindowSet& s) {
  EXPECT_EQ(look(s, s.entry_1, s.image_8), (Look{"Old Password", "grey", "", "image_8.png"}));
  EXPECT_EQ(look(s, s.entry_2, s.image_9), (Look{"New Password", "grey", "", "image_9.png"}));
  EXPECT_EQ(look(s, s.entry_3, s.image_10), (Look{"Repeat New Password", "grey", "", "image_10.png"}));
  for (const tk::Button* eye : {&s.button_6, &s.button_9, &s.button_10}) {
    EXPECT_EQ(picture_of(s, *eye), "button_6.png");
  }
  EXPECT_EQ(s.error_text.text(), "");
  EXPECT_FALSE(enabled(s.button_7));
  EXPECT_EQ(picture_of(s, s.button_7), "button_7_2.png");
  EXPECT_EQ(s.button_7.cget("-bg").str(), "#242424") << "Tk's stipple then falls into the picture's body";
}

TEST(PasswordChange, IsBuiltWithPlaceholdersShownPlainlyAndTheActionButtonDisabled) {
  Gui gui;
  SignedIn t(gui);
  t.enter("MainWindowSet");
  MainWindowSet& s = t.change();
  expect_initial_form(s);

  EXPECT_EQ(placed(s.entry_1), (std::vector<double>{541, 237, 248, 42}));
  EXPECT_EQ(placed(s.entry_2), (std::vector<double>{541, 297, 248, 42}));
  EXPECT_EQ(placed(s.entry_3), (std::vector<double>{541, 357, 248, 42}));
  EXPECT_EQ(placed(s.button_6), (std::vector<double>{817, 251, 16, 16}));
  EXPECT_EQ(placed(s.button_9), (std::vector<double>{817, 311, 16, 16}));
  EXPECT_EQ(placed(s.button_10), (std::vector<double>{817, 371, 16, 16}));
  EXPECT_EQ(placed(s.button_7), (std::vector<double>{528, 443, 324, 48}));
  EXPECT_EQ(s.error_text.coords(), (std::vector<double>{545, 407}));
  EXPECT_EQ(s.error_text.cget("-fill").str(), "#D03939");

  EXPECT_EQ(t.visible(), "MainWindowSet");
}

TEST(PasswordChange, FocusTakesThePlaceholderOutAndMasksWhatIsTyped) {
  Gui gui;
  SignedIn t(gui);
  t.enter("MainWindowSet");
  MainWindowSet& s = t.change();
  for (const Field& f : fields(s)) {
    SCOPED_TRACE(f.placeholder);
    gui.event(f.entry, "<FocusIn>");
    EXPECT_EQ(f.entry.get(), "");
    EXPECT_EQ(f.entry.cget("-fg").str(), "white");
    EXPECT_EQ(f.entry.cget("-show").str(), "*");
    gui.event(f.entry, "<FocusOut>");
    EXPECT_EQ(f.entry.get(), f.placeholder);
    EXPECT_EQ(f.entry.cget("-fg").str(), "gray");
    EXPECT_EQ(f.entry.cget("-show").str(), "");

    // Blanks are text: they stay when the field is left.
    t.type(f.entry, "  ");
    gui.event(f.entry, "<FocusOut>");
    EXPECT_EQ(f.entry.get(), "  ");
    // The placeholder typed by hand is taken for the placeholder when the field is entered again.
    f.entry.set(f.placeholder);
    gui.event(f.entry, "<FocusIn>");
    EXPECT_EQ(f.entry.get(), "");
  }
}

TEST(PasswordChange, TheActionButtonFollowsWhetherAnyEntryIsEmpty) {
  Gui gui;
  SignedIn t(gui);
  t.enter("MainWindowSet");
  MainWindowSet& s = t.change();
  // A key release in one field enables it: the other two still hold their placeholders.
  t.type(s.entry_2, "x");
  EXPECT_TRUE(enabled(s.button_7));
  EXPECT_EQ(picture_of(s, s.button_7), "button_7.png");
  EXPECT_EQ(s.button_7.cget("-bg").str(), "#121212");
  // Emptying a field disables it at the key release; leaving it brings the placeholder back but not the button.
  s.entry_2.set("");
  t.key(s.entry_2, "BackSpace");
  EXPECT_FALSE(enabled(s.button_7));
  EXPECT_EQ(picture_of(s, s.button_7), "button_7_2.png");
  gui.event(s.entry_2, "<FocusOut>");
  EXPECT_EQ(s.entry_2.get(), "New Password");
  EXPECT_FALSE(enabled(s.button_7));
  // Any key counts, also one that changes nothing.
  t.key(s.entry_1, "Shift_L");
  EXPECT_TRUE(enabled(s.button_7));

  // A middle-click paste into an emptied field is checked too, though no key is released.
  s.entry_3.set("");
  t.key(s.entry_3, "BackSpace");
  ASSERT_FALSE(enabled(s.button_7));
  tk::clipboard_set(gui.interp(), "pasted");
  gui.tcl("selection", "clear");
  gui.tcl("event", "generate", s.entry_3.path(), "<<Paste>>");
  EXPECT_TRUE(gui.run_until([&] { return enabled(s.button_7); }));
  EXPECT_EQ(s.entry_3.get(), "pasted");
}

// One attempt at a change: what the user types, and what the screen and the store show afterwards.
struct Attempt {
  const char* name;
  std::string old_password, new_password, repeated;
  bool fail_save;
  // Expected:
  std::string message;
  Look old_field, new_field, repeat_field;
  std::string shown;
  std::string stored;
};

TEST(PasswordChange, ChecksTheOldPasswordThenTheRepetitionThenSaves) {
  const std::string old = plain(kAlice.password);
  const std::vector<Attempt> attempts = {
      {"wrong old password", "s3cret pässword ", "new one", "other", false, "Incorrect Password",
       {"s3cret pässword ", "#D03939", "*", "image_8_2.png"}, {"new one", "white", "*", "image_9.png"},
       {"other", "white", "*", "image_10.png"}, "MainWindowSet", old},
      {"case differs", "S3cret pässword", "new one", "new one", false, "Incorrect Password",
       {"S3cret pässword", "#D03939", "*", "image_8_2.png"}, {"new one", "white", "*", "image_9.png"},
       {"new one", "white", "*", "image_10.png"}, "MainWindowSet", old},
      {"mismatch", old, "new one", "new one ", false, "Passwords don't match! Try again.",
       {old, "white", "*", "image_8.png"}, {"new one", "#D03939", "*", "image_8_2.png"},
       {"new one ", "#D03939", "*", "image_8_2.png"}, "MainWindowSet", old},
      {"save fails", old, "new one", "new one", true, screens::kPasswordSaveFailed,
       {old, "white", "*", "image_8.png"}, {"new one", "white", "*", "image_9.png"},
       {"new one", "white", "*", "image_10.png"}, "MainWindowSet", old},
      {"success", old, "new one", "new one", false, "",
       {"Old Password", "grey", "", "image_8.png"}, {"New Password", "grey", "", "image_9.png"},
       {"Repeat New Password", "grey", "", "image_10.png"}, "MainWindowSet3", "new one"},
      {"the same password again", old, old, old, false, "",
       {"Old Password", "grey", "", "image_8.png"}, {"New Password", "grey", "", "image_9.png"},
       {"Repeat New Password", "grey", "", "image_10.png"}, "MainWindowSet3", old},
  };
  for (const Attempt& a : attempts) {
    SCOPED_TRACE(a.name);
    Gui gui;
    SignedIn t(gui);
    t.enter("MainWindowSet");
    MainWindowSet& s = t.change();
    t.type(s.entry_1, a.old_password);
    t.type(s.entry_2, a.new_password);
    t.type(s.entry_3, a.repeated);
    const Snapshot before = snapshot(t.data.path());
    {
      std::unique_ptr<FileSizeLimit> full_disk;
      if (a.fail_save) full_disk = std::make_unique<FileSizeLimit>(100);
      gui.click(s.button_7);
      gui.drain();  // the save runs on a worker, within the limit
    }
    EXPECT_EQ(s.error_text.text(), a.message);
    EXPECT_EQ(look(s, s.entry_1, s.image_8), a.old_field);
    EXPECT_EQ(look(s, s.entry_2, s.image_9), a.new_field);
    EXPECT_EQ(look(s, s.entry_3, s.image_10), a.repeat_field);
    EXPECT_EQ(t.visible(), a.shown);
    EXPECT_EQ(t.engine.get_log_user_password(), a.stored);
    if (a.shown == "MainWindowSet") {
      EXPECT_EQ(snapshot(t.data.path()), before) << "nothing is written when the change does not happen";
      EXPECT_TRUE(enabled(s.button_7)) << "the user may correct and press again";
    } else {
      expect_initial_form(s);
    }
  }
}

TEST(PasswordChange, AFailedSaveLeavesTheRunsProfileAloneAndASecondTrySucceeds) {
  Gui gui;
  SignedIn t(gui);
  t.enter("MainWindowSet");
  MainWindowSet& s = t.change();
  t.type(s.entry_1, plain(kAlice.password));
  t.type(s.entry_2, "lost");
  t.type(s.entry_3, "lost");
  {
    FileSizeLimit full_disk(100);
    gui.click(s.button_7);
    gui.drain();
  }
  ASSERT_EQ(s.error_text.text(), "Could not save the password!");
  // A later save of this run (another change) must not bring back the password the user was told had failed.
  s.entry_2.set("kept");
  s.entry_3.set("kept");
  gui.click(s.button_7);
  gui.drain();
  EXPECT_EQ(t.visible(), "MainWindowSet3");
  EXPECT_EQ(t.engine.get_log_user_password(), "kept");
  expect_initial_form(s);
}

// Another copy of the program saves while this one's change is under way. A password it changed after this screen
// checked the old one is not overwritten; a store it holds for longer than a save waits is not written either. The
// form stays for another try, with a short message.
TEST(PasswordChange, AChangeRefusedUnderTheStoresLockKeepsTheForm) {
  Gui gui;
  SignedIn t(gui);
  t.enter("MainWindowSet");
  MainWindowSet& s = t.change();
  const auto store = t.data / "user_data.json";
  auto stored_password = [&] { return plain(t.engine.get_log_user_password()); };
  t.type(s.entry_1, plain(kAlice.password));
  t.type(s.entry_2, "mine");
  t.type(s.entry_3, "mine");
  {
    HeldStoreLock other(t.data.path());
    t.engine.set_store_lock_wait(std::chrono::minutes(2));
    gui.click(s.button_7);  // checked against the profile now; the save waits for the other copy
    auto text = nlohmann::ordered_json::parse(plain(t.engine.decrypt_data(engine::read_file(store))));
    text["registered_user"][kUser]["password"] = "theirs";
    write_text(store, t.engine.encrypt_data(engine::dumps_python(text)));
  }
  gui.drain();
  EXPECT_EQ(s.error_text.text(), "Password changed elsewhere! Try again.");
  EXPECT_EQ(s.error_text.cget("-fill").str(), "#D03939");
  EXPECT_EQ(t.visible(), "MainWindowSet");
  EXPECT_EQ(stored_password(), "theirs");
  EXPECT_EQ(s.entry_2.get(), "mine");

  s.entry_1.set("theirs");
  const Snapshot before = snapshot(t.data.path());
  {
    HeldStoreLock other(t.data.path());
    t.engine.set_store_lock_wait(std::chrono::milliseconds(1));
    gui.click(s.button_7);
    gui.drain();
  }
  EXPECT_EQ(s.error_text.text(), "Wallet file busy, try again!");
  EXPECT_EQ(t.visible(), "MainWindowSet");
  EXPECT_EQ(snapshot(t.data.path()), before);

  t.engine.set_store_lock_wait(std::chrono::minutes(2));
  gui.click(s.button_7);
  gui.drain();
  EXPECT_EQ(t.visible(), "MainWindowSet3");
  EXPECT_EQ(stored_password(), "mine");
}

TEST(PasswordChange, PlaceholdersTakePartInTheChecksLikeTypedText) {
  Gui gui;
  SignedIn t(gui);
  t.enter("MainWindowSet");
  MainWindowSet& s = t.change();
  // The right old password with the other two fields untouched: the two placeholders differ.
  t.type(s.entry_1, plain(kAlice.password));
  gui.click(s.button_7);
  EXPECT_EQ(s.error_text.text(), "Passwords don't match! Try again.");

  // Then a wrong old password: only its field turns red; the two others stay red from the mismatch.
  s.entry_1.set("nope");
  gui.click(s.button_7);
  EXPECT_EQ(s.error_text.text(), "Incorrect Password");
  EXPECT_EQ(look(s, s.entry_1, s.image_8).frame, "image_8_2.png");
  EXPECT_EQ(look(s, s.entry_2, s.image_9).frame, "image_8_2.png");
  EXPECT_EQ(s.entry_2.cget("-fg").str(), "#D03939");
}

TEST(PasswordChange, EachEyeButtonTogglesItsOwnEntryOnly) {
  Gui gui;
  SignedIn t(gui);
  t.enter("MainWindowSet");
  MainWindowSet& s = t.change();
  t.type(s.entry_1, "typed");
  ASSERT_EQ(s.entry_1.cget("-show").str(), "*");
  gui.click(s.button_6);
  EXPECT_EQ(s.entry_1.cget("-show").str(), "");
  EXPECT_EQ(picture_of(s, s.button_6), "button_6_2.png");
  EXPECT_EQ(picture_of(s, s.button_9), "button_6.png");

  // On a placeholder the first press masks it and keeps the first icon; the second shows it with the second.
  gui.click(s.button_9);
  EXPECT_EQ(s.entry_2.cget("-show").str(), "*");
  EXPECT_EQ(picture_of(s, s.button_9), "button_6.png");
  gui.click(s.button_9);
  EXPECT_EQ(s.entry_2.cget("-show").str(), "");
  EXPECT_EQ(picture_of(s, s.button_9), "button_6_2.png");
  // Two eyes showing the second icon at once: both still show a live picture.
  EXPECT_EQ(picture_of(s, s.button_6), "button_6_2.png");
  gui.click(s.button_6);
  EXPECT_EQ(s.entry_1.cget("-show").str(), "*");
  EXPECT_EQ(picture_of(s, s.button_6), "button_6.png");
  EXPECT_EQ(picture_of(s, s.button_9), "button_6_2.png");
  EXPECT_EQ(s.entry_1.get(), "typed") << "the eye changes no text";
  EXPECT_EQ(picture_of(s, s.button_10), "button_6.png");
}

TEST(PasswordChange, EveryWayOutButLogOutResetsTheForm) {
  Gui gui;
  SignedIn t(gui);
  t.enter("MainWindowSet");
  MainWindowSet& s = t.change();
  const std::vector<std::pair<std::function<void()>, std::string>> leave = {
      {[&] { gui.click(dashboard_button(s)); }, "MainWindow"},
      {[&] { gui.click(send_button(s)); }, "MainWindowSend"},
      {[&] { gui.click(history_button(s)); }, "MainWindowH"},
      {[&] { gui.click(s.tab_2); }, "MainWindowSet1"},
  };
  for (const auto& [go, shown] : leave) {
    SCOPED_TRACE(shown);
    t.app.show_frame("MainWindowSet");
    t.type(s.entry_1, "wrong");
    t.type(s.entry_2, "a");
    t.type(s.entry_3, "b");
    gui.click(s.button_6);
    gui.click(s.button_7);
    ASSERT_EQ(s.error_text.text(), "Incorrect Password");
    go();
    EXPECT_EQ(t.visible(), shown);
    expect_initial_form(s);
  }
  // The current section and the current tab do nothing, and reset nothing.
  t.app.show_frame("MainWindowSet");
  t.type(s.entry_1, "kept");
  gui.click(s.tab_1);
  gui.click(settings_button(s));
  EXPECT_EQ(t.visible(), "MainWindowSet");
  EXPECT_EQ(s.entry_1.get(), "kept");
}

TEST(PasswordChangedPage, LeadsToTheDashboardAndTheGateOnly) {
  Gui gui;
  SignedIn t(gui);
  t.enter("MainWindowSet3");
  screens::MainWindowSet3& s = t.changed();
  EXPECT_EQ(placed(s.dashboard_link), (std::vector<double>{641, 438, 96, 14}));
  gui.click(s.tab_1);
  EXPECT_EQ(t.visible(), "MainWindowSet3");
  gui.click(s.tab_2);
  EXPECT_EQ(t.visible(), "MainWindowSet1") << "the gate, not the secrets, even right after a change";
  t.app.show_frame("MainWindowSet3");
  gui.click(s.dashboard_link);
  EXPECT_EQ(t.visible(), "MainWindow");
}

}  // namespace
}  // namespace corvelle::test
