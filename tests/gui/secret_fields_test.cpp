// The onboarding screens' password fields and recovery-phrase cells offer no selection to other clients of the
// display: Tk would make text selected in an entry the PRIMARY selection, which any client may read. The user
// name fields still do.
#include "gui/onboarding.h"
#include "screens/onboarding/window.h"
#include "screens/onboarding/window12.h"
#include "screens/onboarding/window5.h"
#include "screens/onboarding/window6.h"
#include "screens/onboarding/window6_2.h"
#include "screens/onboarding/window8.h"

namespace corvelle::test {
namespace {

TEST(SecretFields, PasswordAndPhraseEntriesExportNoSelection) {
  Gui gui;
  Onboarding t(gui);
  auto& sign_in = t.screen<screens::Window>("Window");
  auto& restore = t.screen<screens::Window8>("Window8");
  auto& confirm_words = t.screen<screens::Window12>("Window12");
  std::vector<tk::Entry> secret = {sign_in.entry_2, t.screen<screens::Window6>("Window6").entry_1,
                                   t.screen<screens::Window6_2>("Window6_2").entry_1};
  secret.insert(secret.end(), restore.entries.begin(), restore.entries.end());
  secret.insert(secret.end(), confirm_words.entries.begin(), confirm_words.entries.end());
  ASSERT_EQ(secret.size(), 3u + 12u + 4u);
  for (const tk::Entry& e : secret) EXPECT_EQ(e.cget("-exportselection").to_int(), 0) << e.path();
  for (const tk::Entry& e : {sign_in.entry_1, t.screen<screens::Window5>("Window5").entry_1}) {
    EXPECT_EQ(e.cget("-exportselection").to_int(), 1) << e.path();
  }

  // A word selected in a phrase cell is not the display's selection; one selected in a user name field is.
  t.app.show_frame("Window8");
  gui.type(restore.entries[0], "abandon");
  gui.tcl(restore.entries[0].path(), "selection", "range", 0, "end");
  EXPECT_THROW(gui.tcl("selection", "get"), tk::TclError);
  t.app.show_frame("Window5");
  const tk::Entry name = t.screen<screens::Window5>("Window5").entry_1;
  gui.type(name, "alice");
  gui.tcl(name.path(), "selection", "range", 0, "end");
  EXPECT_EQ(gui.tcl("selection", "get").str(), "alice");
}

}  // namespace
}  // namespace corvelle::test
