// The wallet steps of a registration: the recovery-phrase page, the backup check, the restore screen and the
// wallet-created page, and what a saved registration leaves for the next one in the same run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include <nlohmann/json.hpp>

#include "gui/onboarding.h"
#include "screens/onboarding/window11.h"
#include "screens/onboarding/window12.h"
#include "screens/onboarding/window13.h"
#include "screens/onboarding/window6.h"
#include "screens/onboarding/window6_2.h"
#include "screens/onboarding/window8.h"
#include "support/store_files.h"
#include "support/store_sample.h"

namespace corvelle::test {
namespace {

std::vector<std::string> split(std::string_view phrase) {
  return plain(engine::Engine::split_mnemonic(phrase));
}

// The words asked back by the check: the 4th, 7th, 9th and 12th.
std::vector<std::string> asked(const std::string& phrase) {
  const auto w = split(phrase);
  return {w[3], w[6], w[8], w[11]};
}

// A registration up to the wallet step, as the form steps leave it in the engine and on their screens.
void register_name_and_password(Onboarding& t, const std::string& name, const std::string& password) {
  t.gui.type(t.screen<screens::Window6>("Window6").entry_1, password);
  t.gui.type(t.screen<screens::Window6_2>("Window6_2").entry_1, password);
  t.engine.set_username(name);
  t.engine.set_password(password);
}

// Makes the next save fail: a data file the key does not open is never written over.
void break_store(Onboarding& t) { std::ofstream(t.data / "user_data.json", std::ios::trunc) << "not a token"; }

// Phrases and passwords are compared without printing them: a failing test shows no wallet's words.

// ---- Recovery-phrase page -------------------------------------------------------------------------------

TEST(PhrasePage, ShowsTheEnginesNewWalletInPhraseOrderAndCopiesIt) {
  Gui gui;
  Onboarding t(gui);
  auto& page = t.screen<screens::Window11>("Window11");
  ASSERT_TRUE(t.engine.get_mnemonic().has_value());
  EXPECT_TRUE(page.mnemonic == *t.engine.get_mnemonic());
  const auto words = split(page.mnemonic.view());
  ASSERT_EQ(words.size(), 12u);
  for (int n = 1; n <= 12; ++n) {
    const auto& text = page.word_texts[n - 1];
    EXPECT_TRUE(text.text() == words[n - 1]) << "word " << n;
    const auto at = text.coords();
    EXPECT_EQ(at[1], 342 + 60 * ((n - 1) / 4)) << "word " << n << " in row " << (n - 1) / 4;
    EXPECT_EQ(at[0], std::vector<double>({189, 388, 588, 789})[(n - 1) % 4]) << "word " << n;
  }
  t.app.show_frame("Window11");
  t.click_at(493 + 44, 520 + 7);
  EXPECT_TRUE(gui.clipboard() == page.mnemonic) << "the clipboard holds the phrase exactly";
  EXPECT_EQ(t.visible(), "Window11");
}

// ---- Backup check ---------------------------------------------------------------------------------------

struct Check {
  explicit Check(Gui& gui) : t(gui), w(t.screen<screens::Window12>("Window12")) {
    register_name_and_password(t, "frank", "Frank1234");
    t.app.show_frame("Window12");
    words = asked(plain(*t.engine.get_mnemonic()));
  }
  void type(std::size_t cell, const std::string& text) {
    w.entries[cell].set(text);
    t.gui.key_release(w.entries[cell], "a");
    t.gui.settle();
  }
  std::string marks() {
    std::string m;
    for (const auto& box : w.boxes) m += Onboarding::shows(w, box) == "image_12.png" ? "X" : ".";
    return m;
  }
  std::string create_button() {
    return w.button_1.cget("-state").str() + " " + std::string(Onboarding::shows(w, w.button_1));
  }
  // Create, and the save's answer (it runs on a worker).
  void create() {
    w.button_1.invoke();
    t.gui.drain();
  }
  Onboarding t;
  screens::Window12& w;
  std::vector<std::string> words;
};

TEST(BackupCheck, MarksShowEachCellAsItIsNow) {
  Gui gui;
  Check c(gui);
  EXPECT_EQ(c.marks(), "....");
  EXPECT_EQ(c.create_button(), "disabled button_1.png");
  c.type(0, c.words[0]);
  EXPECT_EQ(c.marks(), "X...");
  EXPECT_EQ(c.create_button(), "disabled button_1.png");
  c.type(1, c.words[1] + " ");
  c.type(2, " " + c.words[2]);
  EXPECT_EQ(c.marks(), "X...") << "a blank before or after the word is not the word";
  c.type(1, c.words[1]);
  c.type(2, c.words[2]);
  c.type(3, c.words[3]);
  EXPECT_EQ(c.marks(), "XXXX");
  EXPECT_EQ(c.create_button(), "normal button_2.png");
  std::string upper = c.words[3];
  upper[0] = static_cast<char>(std::toupper(upper[0]));
  c.type(3, upper);
  EXPECT_EQ(c.marks(), "XXX.") << "a word no longer right loses its mark";
  EXPECT_EQ(c.create_button(), "disabled button_1.png");
  c.type(3, c.words[3]);
  c.w.check_entries();  // what a key that changes nothing (Tab) runs
  EXPECT_EQ(c.marks(), "XXXX");
  // A word taken away without a key release (cut with the mouse) counts as well.
  c.w.entries[0].set("");
  gui.settle();
  EXPECT_EQ(c.marks(), ".XXX");
  EXPECT_EQ(c.create_button(), "disabled button_1.png");
}

TEST(BackupCheck, CreateSavesTheRegistrationThenShowsTheWalletCreatedPage) {
  Gui gui;
  Check c(gui);
  const std::string phrase = plain(*c.t.engine.get_mnemonic());
  const std::string address = *c.t.engine.get_address();
  for (std::size_t i = 0; i < 4; ++i) c.type(i, c.words[i]);
  c.create();
  EXPECT_EQ(c.t.visible(), "Window13");
  const auto users = c.t.engine.load_user_data();
  const auto* saved = users.find("frank");
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->password, "Frank1234");
  EXPECT_TRUE(saved->mnemonic == phrase);
  EXPECT_EQ(saved->address, address);
}

TEST(BackupCheck, AFailedSaveStaysWithAMessageAndCanBeTriedAgain) {
  Gui gui;
  Check c(gui);
  for (std::size_t i = 0; i < 4; ++i) c.type(i, c.words[i]);
  break_store(c.t);
  c.create();
  EXPECT_EQ(c.t.visible(), "Window12");
  EXPECT_EQ(c.w.error_text.text(), "Could not save the wallet!");
  EXPECT_EQ(c.w.error_text.cget("-fill").str(), "#D03939");
  EXPECT_EQ(c.marks(), "XXXX");
  EXPECT_EQ(c.create_button(), "normal button_2.png");
  EXPECT_TRUE(c.t.engine.get_mnemonic().has_value()) << "the unsaved wallet is kept";

  std::filesystem::remove(c.t.data / "user_data.json");
  c.create();
  EXPECT_EQ(c.t.visible(), "Window13");
  EXPECT_EQ(c.w.error_text.text(), "");
}

// Under the store's lock the save finds what another copy of the program did since the name was checked: the name
// registered there, or the store held for longer than a save waits. The screen stays with its form and says so,
// the other copy's wallet stays as it is, and the unsaved wallet is kept for another try.
TEST(BackupCheck, ASaveRefusedUnderTheStoresLockKeepsTheForm) {
  Gui gui;
  Check c(gui);
  for (std::size_t i = 0; i < 4; ++i) c.type(i, c.words[i]);
  const std::string address = *c.t.engine.get_address();
  {
    engine::Engine other(offline_settings(), c.t.data.path());
    other.save_new_user(users({{"frank", kBob}}));
  }
  c.create();
  EXPECT_EQ(c.t.visible(), "Window12");
  EXPECT_EQ(c.w.error_text.text(), "Username already exists!");
  EXPECT_EQ(c.w.error_text.cget("-fill").str(), "#D03939");
  EXPECT_EQ(c.marks(), "XXXX");
  EXPECT_EQ(c.create_button(), "normal button_2.png");
  EXPECT_EQ(c.t.engine.get_address(), address) << "the unsaved wallet is kept";
  EXPECT_EQ(c.t.engine.load_user_data(), users({{"frank", kBob}}));

  c.t.engine.set_username("frances");
  {
    HeldStoreLock other(c.t.data.path());
    c.t.engine.set_store_lock_wait(std::chrono::milliseconds(1));
    c.create();
  }
  EXPECT_EQ(c.t.visible(), "Window12");
  EXPECT_EQ(c.w.error_text.text(), "Wallet file busy, try again!");
  EXPECT_EQ(c.marks(), "XXXX");
  EXPECT_EQ(c.t.engine.load_user_data(), users({{"frank", kBob}}));

  c.t.engine.set_store_lock_wait(std::chrono::minutes(2));
  c.create();
  EXPECT_EQ(c.t.visible(), "Window13");
  ASSERT_NE(c.t.engine.load_user_data().find("frances"), nullptr);
  EXPECT_EQ(c.t.engine.load_user_data().find("frances")->address, address);
}

// ---- Restore --------------------------------------------------------------------------------------------

struct Restore {
  explicit Restore(Gui& gui) : t(gui), w(t.screen<screens::Window8>("Window8")) {
    register_name_and_password(t, "grace", "Grace1234");
    t.app.show_frame("Window8");
  }
  void fill(const std::vector<std::string>& words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
      w.entries[i].set(words[i]);
      t.gui.key_release(w.entries[i], "a");
    }
    t.gui.settle();
  }
  std::string recover_button() {
    return w.button_1.cget("-state").str() + " " + std::string(Onboarding::shows(w, w.button_1));
  }
  // Recover, and the save's answer when the phrase was accepted (it runs on a worker).
  void recover() {
    w.button_1.invoke();
    t.gui.drain();
  }
  Onboarding t;
  screens::Window8& w;
};

TEST(RestoreScreen, RecoverIsUsableExactlyWhileEveryCellHoldsText) {
  Gui gui;
  Restore r(gui);
  EXPECT_EQ(r.recover_button(), "disabled button_1.png");
  auto words = split(kKnownPhrase);
  words.back() = "";
  r.fill(words);
  EXPECT_EQ(r.recover_button(), "disabled button_1.png");
  words.back() = " ";
  r.fill(words);
  EXPECT_EQ(r.recover_button(), "active button_2.png") << "a blank counts as filled";
  r.w.entries[4].set("");
  gui.settle();
  EXPECT_EQ(r.recover_button(), "disabled button_1.png") << "emptied without a key release";

  // Twelve words pasted into one cell leave the others empty.
  r.fill(std::vector<std::string>(12, ""));
  r.fill({kKnownPhrase});
  EXPECT_EQ(r.recover_button(), "disabled button_1.png");
}

TEST(RestoreScreen, ARefusedPhraseShowsTheErrorPictureAndKeepsTheWords) {
  Gui gui;
  Restore r(gui);
  const std::string before = plain(*r.t.engine.get_mnemonic());
  struct Bad {
    std::size_t cell;
    const char* text;
  };
  const Bad cases[] = {
      {0, "Abandon"},   // case counts
      {0, "abandon "},  // a second blank between two words
      {0, "abandonx"},  // not a word of the list
      {11, "abandon"},  // all words of the list, wrong checksum
  };
  for (const Bad& bad : cases) {
    auto words = split(kKnownPhrase);
    words[bad.cell] = bad.text;
    r.fill(words);
    r.recover();
    gui.settle();
    SCOPED_TRACE(bad.text);
    ASSERT_TRUE(r.w.image_19.has_value());
    EXPECT_EQ(r.w.image_19->coords(), std::vector<double>({540, 517}));
    EXPECT_EQ(Onboarding::shows(r.w, *r.w.image_19), "image_19.png");
    EXPECT_EQ(r.w.entries[bad.cell].get(), bad.text);
    EXPECT_EQ(r.t.visible(), "Window8");
    EXPECT_TRUE(r.t.engine.get_mnemonic() == before) << "a refused phrase changes no wallet";
  }
  EXPECT_FALSE(std::filesystem::exists(r.t.data / "user_data.json"));

  // Mended, the same screen restores the wallet; the error picture stays behind.
  r.fill(split(kKnownPhrase));
  r.recover();
  EXPECT_EQ(r.t.visible(), "Window13");
  EXPECT_TRUE(r.w.image_19.has_value());
}

TEST(RestoreScreen, ARestoredWalletIsSavedBeforeTheWalletCreatedPageShows) {
  Gui gui;
  Restore r(gui);
  r.fill(split(kKnownPhrase));
  r.recover();
  EXPECT_EQ(r.t.visible(), "Window13");
  const auto users = r.t.engine.load_user_data();
  const auto* saved = users.find("grace");
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->mnemonic, kKnownPhrase);
  EXPECT_EQ(saved->address, kKnownAddress);
  EXPECT_EQ(saved->password, "Grace1234");
  for (const auto& e : r.w.entries) EXPECT_EQ(e.get(), "");
  EXPECT_EQ(r.recover_button(), "disabled button_1.png");

  // The wallet-created page opens it under the registration's name.
  auto& created = r.t.screen<screens::Window13>("Window13");
  created.show_wallet();
  r.t.finish_entry();
  EXPECT_EQ(r.t.visible(), "MainWindow");
  EXPECT_EQ(r.t.screen<FakeDashboard>("MainWindow").address, kKnownAddress);
  EXPECT_EQ(r.t.engine.get_log_user_address(), kKnownAddress);
}

// A phrase of another word list, typed one word per cell in its composed spelling, restores its wallet: the
// screen hands over the cells joined by single blanks, and that text is what the profile keeps.
TEST(RestoreScreen, PhrasesOfOtherWordListsRestoreTheirWallet) {
  const auto vectors = nlohmann::json::parse(read_text(fixture("bip39-languages.json")));
  Gui gui;
  Restore r(gui);
  // One registration after another in the same run, each restoring a phrase of another list.
  for (const std::string language : {"japanese", "korean", "chinese_traditional"}) {
    SCOPED_TRACE(language);
    const auto c = std::find_if(vectors.begin(), vectors.end(), [&](const nlohmann::json& v) {
      return v["language"] == language && split(v["phrase"].get<std::string>()).size() == 12;
    });
    ASSERT_NE(c, vectors.end());
    const auto words = split((*c)["phrase"].get<std::string>());
    std::string joined;
    for (const auto& w : words) joined += (joined.empty() ? "" : " ") + w;

    register_name_and_password(r.t, language, "Grace1234");
    r.t.app.show_frame("Window8");
    r.fill(words);
    ASSERT_EQ(r.recover_button(), "active button_2.png");
    r.recover();
    EXPECT_EQ(r.t.visible(), "Window13");
    const auto users = r.t.engine.load_user_data();
    const auto* saved = users.find(language);
    ASSERT_NE(saved, nullptr);
    EXPECT_TRUE(saved->mnemonic == joined) << "the cells joined by single blanks";
    EXPECT_EQ(saved->address, (*c)["address"].get<std::string>());
  }
}

// The screen stays after an accepted phrase whose save failed (it saves before it moves on): the error picture,
// which says the words are not a valid phrase, is taken away there, since the words were right.
TEST(RestoreScreen, AFailedSaveStaysWithAMessage) {
  Gui gui;
  Restore r(gui);
  break_store(r.t);
  r.fill(std::vector<std::string>(12, "zoo"));
  r.recover();
  ASSERT_TRUE(r.w.image_19.has_value());
  r.fill(split(kKnownPhrase));
  r.recover();
  EXPECT_EQ(r.t.visible(), "Window8");
  EXPECT_EQ(r.w.error_text.text(), "Could not save the wallet!");
  EXPECT_EQ(r.w.error_text.cget("-fill").str(), "#D03939");
  EXPECT_EQ(r.w.entries[11].get(), "about");
  EXPECT_EQ(r.recover_button(), "active button_2.png");
  EXPECT_EQ(read_text(r.t.data / "user_data.json"), "not a token");
  EXPECT_FALSE(r.w.image_19.has_value()) << "the words were right: no picture says they are not";
  // Words refused after that bring the picture back.
  r.fill(std::vector<std::string>(12, "zoo"));
  r.recover();
  EXPECT_TRUE(r.w.image_19.has_value());
  EXPECT_EQ(r.w.error_text.text(), "");
}

// ---- Wallet-created page --------------------------------------------------------------------------------

TEST(WalletCreatedPage, AWalletThatCannotBeOpenedStaysWithAMessageAndCanBeTriedAgain) {
  Gui gui;
  Onboarding t(gui, SignedIn::fails);
  t.store_profile("heidi", "Heidi1234");
  auto& page = t.screen<screens::Window13>("Window13");
  t.app.show_frame("Window13");
  page.show_wallet();
  t.finish_entry();
  EXPECT_EQ(t.visible(), "Window13");
  EXPECT_EQ(page.error_text.text(), "Could not open the wallet!");
  EXPECT_EQ(page.error_text.cget("-fill").str(), "#D03939");
  EXPECT_EQ(t.app.frame("MainWindow"), nullptr);
  EXPECT_THROW(t.engine.get_log_user_address(), std::exception);
}

// This page asks no connectivity test: a chain id that cannot be read is a wallet that cannot be opened.
TEST(WalletCreatedPage, ANodeOfAnotherChainOpensNothing) {
  const struct {
    long chain_id;
    const char* message;
  } cases[] = {{5, "Not an Ethereum mainnet node!"}, {-1, "Could not open the wallet!"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chain_id);
    Gui gui;
    Onboarding t(gui);
    t.store_profile("heidi", "Heidi1234");
    auto& page = t.screen<screens::Window13>("Window13");
    t.app.show_frame("Window13");
    t.services.chain_id = c.chain_id;
    const int built_before = FakeDashboard::built;
    page.show_wallet();
    t.finish_entry();
    EXPECT_EQ(t.visible(), "Window13");
    EXPECT_EQ(page.error_text.text(), c.message);
    EXPECT_EQ(page.error_text.cget("-fill").str(), "#D03939");
    EXPECT_EQ(FakeDashboard::built, built_before);
    EXPECT_THROW(t.engine.get_log_user_address(), std::exception);

    t.services.chain_id = 1;
    page.show_wallet();
    t.finish_entry();
    EXPECT_EQ(t.visible(), "MainWindow");
  }
}

TEST(WalletCreatedPage, ASecondClickDuringTheEntryDoesNothing) {
  Gui gui;
  Onboarding t(gui);
  t.store_profile("heidi", "Heidi1234");
  auto& page = t.screen<screens::Window13>("Window13");
  t.app.show_frame("Window13");
  const int built_before = FakeDashboard::built;
  page.show_wallet();
  ASSERT_TRUE(t.app.entry_under_way());
  EXPECT_EQ(gui.tcl("tk", "busy", "status", ".").str(), "1");
  page.show_wallet();
  t.finish_entry();
  EXPECT_EQ(FakeDashboard::built - built_before, 1);
  EXPECT_TRUE(t.app.replaced_screens().empty());
  EXPECT_EQ(t.visible(), "MainWindow");
  EXPECT_EQ(gui.tcl("tk", "busy", "status", ".").str(), "0");
}

// ---- One run, two registrations -------------------------------------------------------------------------

// Each new-wallet registration is shown, checked and saved with a wallet of its own, and what the first typed
// is gone from the screens before the second begins.
TEST(Registrations, EachNewWalletIsFreshAndNothingTypedIsLeftBehind) {
  Gui gui;
  Check c(gui);
  auto& phrase_page = c.t.screen<screens::Window11>("Window11");
  const std::string first = plain(phrase_page.mnemonic);
  for (std::size_t i = 0; i < 4; ++i) c.type(i, c.words[i]);
  c.create();
  ASSERT_EQ(c.t.visible(), "Window13");

  EXPECT_EQ(c.t.screen<screens::Window6>("Window6").entry_1.get(), "");
  EXPECT_EQ(c.t.screen<screens::Window6>("Window6").text.text(), "");
  EXPECT_EQ(c.t.screen<screens::Window6_2>("Window6_2").entry_1.get(), "");
  for (const auto& e : c.w.entries) EXPECT_EQ(e.get(), "");
  EXPECT_EQ(c.marks(), "....");
  EXPECT_EQ(c.create_button(), "disabled button_1.png");

  // The second registration: the phrase page shows another wallet, the check asks for its words.
  const std::string second = plain(phrase_page.mnemonic);
  EXPECT_TRUE(second != first);
  EXPECT_TRUE(c.t.engine.get_mnemonic() == second);
  EXPECT_TRUE(phrase_page.word_texts[0].text() == split(second)[0]);
  register_name_and_password(c.t, "ivan", "Ivan12345");
  c.t.app.show_frame("Window12");
  const auto old_words = c.words;
  for (std::size_t i = 0; i < 4; ++i) c.type(i, old_words[i]);
  EXPECT_EQ(c.create_button(), "disabled button_1.png") << "the first wallet's words do not pass";
  const auto new_words = asked(second);
  for (std::size_t i = 0; i < 4; ++i) c.type(i, new_words[i]);
  c.create();
  const auto users = c.t.engine.load_user_data();
  ASSERT_NE(users.find("frank"), nullptr);
  ASSERT_NE(users.find("ivan"), nullptr);
  EXPECT_TRUE(users.find("frank")->mnemonic == first);
  EXPECT_TRUE(users.find("ivan")->mnemonic == second);
  EXPECT_NE(users.find("frank")->address, users.find("ivan")->address);
}

}  // namespace
}  // namespace corvelle::test
