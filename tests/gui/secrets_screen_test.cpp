// The secrets screen: the address in full, the key and the phrase behind fixed masks that their eye buttons lift
// and put back, and copy buttons that put each whole value, as stored, on the clipboard whatever shows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <thread>

#include "gui/account_screens.h"

extern char** environ;

namespace corvelle::test {
namespace {

using screens::MainWindowSet2;

const std::string kKeyMask(58, '*');
const std::string kPhraseMask(85, '*');

TEST(SecretsTexts, TheKeyLosesItsMiddleAndThePhraseIsSplitAtAnyBlanks) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> keys = {
      {plain(kAlice.private_key), "0x1ab42cc412b618bd...030895b039e9db1e30dafb12b727"},
      {"0x1234", "0x1234..."},  // a short text is shown as far as it goes
      {std::string(38, 'a'), std::string(18, 'a') + "..."},
      {"", "..."},
  };
  for (const Case& c : keys) EXPECT_EQ(screens::shortened_private_key(c.in), c.out) << c.in;
  EXPECT_EQ(screens::shortened_private_key(kAlice.private_key.view()).size(), 49u);

  const std::vector<Case> phrases = {
      {"a b c", "a | b | c"},
      {"  a\t\tb \n c  ", "a | b | c"},
      {"one", "one"},
      {"   ", ""},
      {"", ""},
  };
  for (const Case& c : phrases) EXPECT_EQ(screens::separated_words(c.in), c.out) << c.in;
}

TEST(SecretsScreen, ShowsTheAddressAndMasksTheKeyAndThePhrase) {
  Gui gui;
  SignedIn t(gui);
  t.enter("MainWindowSet2");
  MainWindowSet2& s = t.secrets();
  EXPECT_EQ(s.address_text.text(), kAlice.address);
  EXPECT_EQ(s.privatekey_text.text(), kKeyMask);
  EXPECT_EQ(s.mnemonic_text.text(), kPhraseMask);
  EXPECT_EQ(picture_of(s, s.button_7), "button_7.png");
  EXPECT_EQ(picture_of(s, s.button_8), "button_8.png");
  EXPECT_EQ(s.flag_p, 0);
  EXPECT_EQ(s.flag_m, 0);
  EXPECT_EQ(s.address_text.coords(), (std::vector<double>{389, 323}));
  EXPECT_EQ(s.privatekey_text.coords(), (std::vector<double>{389, 413}));
  EXPECT_EQ(s.mnemonic_text.coords(), (std::vector<double>{389, 503}));
  EXPECT_EQ(placed(s.copy_address), (std::vector<double>{798, 322, 16, 16}));
  EXPECT_EQ(placed(s.copy_private_key), (std::vector<double>{774, 412, 16, 16}));
  EXPECT_EQ(placed(s.button_7), (std::vector<double>{798, 412, 16, 16}));
  EXPECT_EQ(placed(s.copy_mnemonic), (std::vector<double>{946, 502, 16, 16}));
  EXPECT_EQ(placed(s.button_8), (std::vector<double>{970, 502, 16, 16}));
  // The revealed lines fit their boxes: the phrase's longest possible line ends before its buttons.
  const auto box = s.canvas().bbox(s.mnemonic_text.id());
  ASSERT_EQ(box.size(), 4u);
  EXPECT_LT(box[2], 946);
}

TEST(SecretsScreen, EachEyeRevealsAndHidesItsOwnLineOnly) {
  Gui gui;
  SignedIn t(gui);
  t.enter("MainWindowSet2");
  MainWindowSet2& s = t.secrets();
  const size_t images_at_start = s.images.size();

  gui.click(s.button_7);
  EXPECT_EQ(s.privatekey_text.text(), "0x1ab42cc412b618bd...030895b039e9db1e30dafb12b727");
  EXPECT_EQ(picture_of(s, s.button_7), "button_13.png");
  EXPECT_EQ(s.flag_p, 1);
  EXPECT_EQ(s.mnemonic_text.text(), kPhraseMask);
  EXPECT_EQ(picture_of(s, s.button_8), "button_8.png");

  gui.click(s.button_8);
  EXPECT_EQ(s.mnemonic_text.text(),
            "abandon | abandon | abandon | abandon | abandon | abandon | abandon | abandon | abandon | abandon | "
            "abandon | about");
  EXPECT_EQ(picture_of(s, s.button_8), "button_14.png");
  EXPECT_EQ(s.flag_m, 1);

  gui.click(s.button_7);
  EXPECT_EQ(s.privatekey_text.text(), kKeyMask);
  EXPECT_EQ(picture_of(s, s.button_7), "button_7.png");
  EXPECT_EQ(s.flag_p, 0);
  EXPECT_EQ(s.flag_m, 1) << "the phrase stays shown";

  for (int i = 0; i < 6; ++i) {
    gui.click(s.button_7);
    gui.click(s.button_8);
  }
  EXPECT_EQ(s.images.size(), images_at_start + 2) << "one image per file, however often the eyes are pressed";

  // Nothing masks the lines again when the user leaves and comes back.
  ASSERT_EQ(s.flag_m, 1);
  gui.click(dashboard_button(s));
  t.app.show_frame("MainWindowSet2");
  EXPECT_EQ(s.mnemonic_text.text(), s.words);
  EXPECT_EQ(picture_of(s, s.button_8), "button_14.png");
}

TEST(SecretsScreen, TheRevealedPhraseStaysInsideItsBoxAndLeftOfItsButtons) {
  Gui gui;
  SignedIn t(gui);
  t.enter("MainWindowSet2");
  MainWindowSet2& s = t.secrets();
  const tk::Photo& box = s.images.at("image_9.png");
  const double box_top = 510 - box.height() / 2.0, box_bottom = 510 + box.height() / 2.0;
  // The stored phrase, and twelve of the widest words a phrase can hold.
  for (const std::string& phrase :
       {plain(s.words), plain(screens::separated_words("mushroom tomorrow remember mushroom tomorrow remember "
                                                       "mushroom tomorrow remember mushroom tomorrow remember"))}) {
    s.words = phrase;
    if (s.flag_m == 1) gui.click(s.button_8);
    gui.click(s.button_8);
    ASSERT_EQ(s.mnemonic_text.text(), phrase);
    const auto text = s.canvas().bbox(s.mnemonic_text.id());
    ASSERT_EQ(text.size(), 4u);
    EXPECT_LT(text[2], 946) << "runs under the copy button: " << phrase;
    EXPECT_GE(text[1], box_top) << phrase;
    EXPECT_LE(text[3], box_bottom) << "spills out of its box: " << phrase;
  }
}

TEST(SecretsScreen, CopiesEachWholeValueAsStoredWhateverTheMasks) {
  Gui gui;
  engine::UserRecord record = kAlice;
  record.mnemonic = "  legal winner  thank year wave sausage worth useful legal winner thank yellow ";
  SignedIn t(gui, record);
  t.enter("MainWindowSet2");
  MainWindowSet2& s = t.secrets();

  gui.click(s.copy_private_key);
  EXPECT_EQ(gui.clipboard(), kAlice.private_key);
  gui.click(s.copy_mnemonic);
  EXPECT_EQ(gui.clipboard(), record.mnemonic) << "the phrase with its own spacing, not the shown form";
  gui.click(s.copy_address);
  EXPECT_EQ(gui.clipboard(), kAlice.address);
  gui.click(s.button_7);
  gui.click(s.copy_private_key);
  EXPECT_EQ(gui.clipboard(), kAlice.private_key) << "the full key, not the shortened one shown";
  gui.click(s.button_8);
  EXPECT_EQ(s.mnemonic_text.text(),
            "legal | winner | thank | year | wave | sausage | worth | useful | legal | winner | thank | yellow");
}

// The text of the tooltip showing for the anchor now, or "" when none shows.
std::string tooltip(const tk::Widget& anchor) {
  for (const std::string& child : anchor.children()) {
    tk::Widget w(anchor.interp(), child);
    if (w.winfo("class").str() != "Toplevel" || !w.is_mapped()) continue;
    for (const std::string& label : w.children()) return tk::Widget(anchor.interp(), label).cget("-text").str();
  }
  return "";
}

TEST(SecretsScreen, OnlyTheCopyButtonsCarryTooltips) {
  Gui gui;
  SignedIn t(gui);
  t.enter("MainWindowSet2");
  MainWindowSet2& s = t.secrets();
  const std::vector<std::pair<tk::Button, std::string>> buttons = {
      {s.copy_address, "Copy address"}, {s.copy_private_key, "Copy private key"}, {s.copy_mnemonic, "Copy words"},
      {s.button_7, ""}, {s.button_8, ""}, {s.tab_1, ""}};
  for (const auto& [button, text] : buttons) {
    SCOPED_TRACE(button.path());
    gui.enter(button);
    if (text.empty()) {
      gui.run_for(fast_timings().tooltip_delay_ms * 3);
      EXPECT_EQ(tooltip(button), "");
    } else {
      EXPECT_TRUE(gui.run_until([&] { return tooltip(button) == text; })) << tooltip(button);
      gui.press(button);
      gui.settle();
      EXPECT_EQ(tooltip(button), "") << "a press takes the tip away";
      gui.release(button);
    }
    gui.leave(button);
    gui.settle();
  }
}

TEST(SecretsScreen, AnotherUserAfterLogOutGetsANewScreenWithTheirValuesMasked) {
  Gui gui;
  SignedIn t(gui);
  t.enter("MainWindowSet2");
  gui.click(t.secrets().button_7);
  gui.click(log_out_button(t.secrets()));
  ASSERT_EQ(t.visible(), "Window");

  const engine::UserRecord bob{"hunter2", "legal winner thank year wave sausage worth useful legal winner thank yellow",
                               "0x" + std::string(64, '7'), "0x" + std::string(40, 'b')};
  t.engine.set_username("bob");
  t.engine.set_password(bob.password);
  t.engine.set_pending_wallet(bob.mnemonic, bob.private_key, bob.address);
  t.engine.save_user_data(t.engine.set_new_user());
  t.engine.set_log_username("bob");
  ASSERT_TRUE(t.app.add_frames());
  MainWindowSet2& s = t.secrets();
  EXPECT_EQ(s.address_text.text(), bob.address);
  EXPECT_EQ(s.privatekey_text.text(), kKeyMask);
  EXPECT_EQ(s.flag_p, 0);
  gui.click(s.copy_private_key);
  EXPECT_EQ(gui.clipboard(), bob.private_key);
}

// Another client of the display, xclip, on the clipboard.
class OtherClient {
 public:
  explicit OtherClient(Gui& gui) : gui_(gui) {}
  ~OtherClient() {
    if (owner_ > 0) {
      ::kill(owner_, SIGTERM);
      ::waitpid(owner_, nullptr, 0);
    }
  }

  // What the client reads from the clipboard, or nothing when the clipboard holds nothing. The test's event loop
  // runs meanwhile: the program serves the request.
  std::optional<std::string> read() {
    const auto out = dir_ / "read";
    const pid_t pid = spawn({"xclip", "-selection", "clipboard", "-o"}, std::nullopt, out);
    int status = 0;
    const auto hang_guard = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > hang_guard) ::kill(pid, SIGKILL);
      if (!gui_.interp().do_one_event(false)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return read_text(out);
  }

  // The client copies `text`; it holds the clipboard until the object goes.
  void copy(const std::string& text) {
    write_text(dir_ / "copied", text);
    owner_ = spawn({"xclip", "-selection", "clipboard", "-i", "-quiet"}, dir_ / "copied", dir_ / "copy-log");
  }

 private:
  static pid_t spawn(std::vector<std::string> argv, std::optional<std::filesystem::path> in,
                     const std::filesystem::path& out) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (in) posix_spawn_file_actions_addopen(&fa, 0, in->c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) throw std::runtime_error("cannot start xclip");
    return pid;
  }

  Gui& gui_;
  TempDir dir_;
  pid_t owner_ = 0;
};

// A key or phrase copied from the secrets screen is on the clipboard for every client of the display until the
// log-out, which takes it back; the address is no secret and stays.
TEST(SecretsScreen, LogOutTakesACopiedKeyOrPhraseOffTheClipboard) {
  Gui gui;
  SignedIn t(gui);
  OtherClient other(gui);
  const struct {
    const char* name;
    tk::Button MainWindowSet2::*button;
    std::string value;
  } copies[] = {{"private key", &MainWindowSet2::copy_private_key, plain(kAlice.private_key)},
                {"phrase", &MainWindowSet2::copy_mnemonic, plain(kAlice.mnemonic)}};
  for (const auto& c : copies) {
    SCOPED_TRACE(c.name);
    t.enter("MainWindowSet2");
    gui.click(t.secrets().*c.button);
    EXPECT_EQ(other.read(), c.value);
    gui.click(log_out_button(t.secrets()));
    ASSERT_EQ(t.visible(), "Window");
    EXPECT_EQ(other.read(), std::nullopt);
    EXPECT_THROW(gui.clipboard(), tk::TclError);
  }
  t.enter("MainWindowSet2");
  gui.click(t.secrets().copy_address);
  gui.click(log_out_button(t.secrets()));
  EXPECT_EQ(other.read(), kAlice.address);
}

// What anyone copied after the secret, in another program or in this one, is theirs: the log-out leaves it.
TEST(SecretsScreen, LogOutLeavesWhatWasCopiedSinceTheSecret) {
  Gui gui;
  SignedIn t(gui);
  t.enter("MainWindowSet2");
  {
    OtherClient other(gui);
    gui.click(t.secrets().copy_mnemonic);
    other.copy("copied in another program");
    ASSERT_TRUE(gui.run_until([&] { return !t.app.secret_clipboard().holds(); })) << "the other program copied";
    gui.click(log_out_button(t.secrets()));
    EXPECT_EQ(gui.clipboard(), "copied in another program");
  }
  t.enter("MainWindowSet2");
  gui.click(t.secrets().copy_private_key);
  tk::clipboard_set(gui.interp(), "copied from a field");  // as Tk's <<Copy>> of an entry does
  gui.click(log_out_button(t.secrets()));
  EXPECT_EQ(gui.clipboard(), "copied from a field");
}

// The program's end takes a copied secret back as well.
TEST(SecretsScreen, ClosingTheProgramTakesACopiedSecretOffTheClipboard) {
  Gui gui;
  SignedIn t(gui);
  OtherClient other(gui);
  t.enter("MainWindowSet2");
  gui.click(t.secrets().copy_private_key);
  ASSERT_EQ(other.read(), plain(kAlice.private_key));
  t.app.close_app();
  EXPECT_EQ(other.read(), std::nullopt);
}

// The password fields of the account screens offer no selection to other clients (Tk's PRIMARY selection).
TEST(SecretsScreen, PasswordFieldsExportNoSelection) {
  Gui gui;
  SignedIn t(gui);
  t.enter("MainWindowSet");
  auto& change = t.screen<screens::MainWindowSet>("MainWindowSet");
  auto& gate = t.screen<screens::MainWindowSet1>("MainWindowSet1");
  for (const tk::Entry& e : {change.entry_1, change.entry_2, change.entry_3, gate.entry_1}) {
    EXPECT_EQ(e.cget("-exportselection").to_int(), 0) << e.path();
  }
  // A word selected in a field is not the display's selection.
  gui.type(change.entry_2, "new secret words");
  gui.tcl("selection", "clear");
  change.entry_2.configure({{"-show", ""}});  // the eye open
  gui.tcl(change.entry_2.path(), "selection", "range", 4, 10);
  EXPECT_THROW(gui.tcl("selection", "get"), tk::TclError);
}

}  // namespace
}  // namespace corvelle::test
