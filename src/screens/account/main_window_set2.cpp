/*
 * Shows the address, private key and recovery phrase of the logged-in user. The constructor reads
 * all three from the engine and splits their use: the copy buttons' commands keep the full values,
 * while private_key_1 and words keep the display forms. The eye buttons swap a line between its
 * mask and its display form, with flag_p and flag_m recording which one is on.
 */
#include "screens/account/main_window_set2.h"

#include "app/main_application.h"
#include "engine/engine.h"
#include "screens/account/settings_chrome.h"
#include "screens/chrome.h"
#include "screens/recipes.h"
#include "tk/toolkit.h"

namespace corvelle::screens {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Python's slice text[from:to]: indices past the end are clamped, never an error.
std::string_view slice(std::string_view text, size_t from, size_t to = std::string_view::npos) {
  // substr throws when the start lies beyond the end, so such a start is answered with an empty
  // view first. A `to` beyond the end needs no test, as substr cuts the count: "abc" from 0 to 18
  // gives "abc".
  if (from >= text.size()) return {};
  return text.substr(from, to == std::string_view::npos ? to : to - from);
}

}  // namespace

// Indices 18 to 37 are left out: a key of 64 characters shows 18, the dots and the last 26, 47 in
// all. A key of 30 characters has nothing from index 38 on and ends with the dots.
crypto::SecretText shortened_private_key(std::string_view key) {
  crypto::SecretText shown(slice(key, 0, 18));
  shown.buffer() += "...";
  shown.buffer() += slice(key, 38);
  return shown;
}

// Each round skips white space, then takes one word: "  oak \n elm " becomes "oak | elm". Empty or
// blank input gives an empty text.
crypto::SecretText separated_words(std::string_view mnemonic) {
  crypto::SecretText joined;
  crypto::SecretString& text = joined.buffer();
  size_t i = 0;
  while (i < mnemonic.size()) {
    while (i < mnemonic.size() && is_space(mnemonic[i])) ++i;
    const size_t start = i;
    while (i < mnemonic.size() && !is_space(mnemonic[i])) ++i;
    // Only white space was left. Stopping here keeps a separator from being added after the last
    // word.
    if (i == start) break;
    if (!text.empty()) text += " | ";
    text.append(mnemonic.substr(start, i - start));
  }
  return joined;
}

MainWindowSet2::MainWindowSet2(const tk::Widget& parent, app::MainApplication& controller)
    : Screen(parent, controller, "assets/frame11") {
  create_canvas();
  // No menu commands are passed, unlike on the other two settings screens, whose own commands
  // reset a form on leaving; this page has no form.
  settings_frame(*this, 650, 321);
  content_panel(*this, 608);

  // The values stay in the copy buttons' commands; the lines show the address and the masks.
  canvas_image(*this, "image_7.png", 601, 330);
  const std::string address = engine().get_log_user_address();
  copy_address = image_button(*this, "button_6.png", {798, 322, 16, 16}, [this, address] {
    copy_to_clipboard(address);
  });
  canvas_text(*this, 389, 378, "Private key", medium(12), colour::kLabel);
  const crypto::SecretText private_key = engine().get_log_user_privatekey();
  // Only the shortened key goes into the member; the full one is captured by value in the copy
  // button's command below, since this local ends with the constructor.
  private_key_1 = shortened_private_key(private_key.view());
  flag_p = 0;
  address_text = canvas_text(*this, 389, 323, address, regular(12), colour::kText);

  canvas_image(*this, "image_8.png", 601, 420);
  button_7 = image_button(*this, "button_7.png", {798, 412, 16, 16}, [this] { show_privatekey(); });
  canvas_text(*this, 389, 288, "Address", medium(12), colour::kLabel);
  privatekey_text = canvas_text(*this, 389, 413, kPrivateKeyMask, regular(12), colour::kText);

  canvas_image(*this, "image_9.png", 687, 510);
  button_8 = image_button(*this, "button_8.png", {970, 502, 16, 16}, [this] { show_mnemonic(); });
  const crypto::SecretText mnemonic = engine().get_log_user_mnemonic();
  copy_mnemonic = image_button(*this, "button_9.png", {946, 502, 16, 16}, [this, mnemonic] {
    copy_secret_to_clipboard(mnemonic.view());
  });
  canvas_text(*this, 389, 468, "12-word backup phrase", medium(12), colour::kLabel);
  words = separated_words(mnemonic.view());
  mnemonic_text = canvas_text(*this, 389, 503, kMnemonicMask, regular(12), colour::kText);
  // Twelve words with their separators are wider than the box: on one line the phrase would run under the copy
  // and eye buttons (x 946) and out of the panel, hiding words. It wraps onto a second line 8 px short of them.
  mnemonic_text.configure({{"-width", 946 - 8 - 389}});

  canvas_image(*this, "image_10.png", 690, 198);
  const Tabs tabs = tab_pair(*this, "button_10.png", [&shell = controller] { shell.show_frame("MainWindowSet"); },
                             "button_11.png", {}, 39);
  tab_1 = tabs.first;
  tab_2 = tabs.second;
  canvas_image(*this, "image_11.png", 150, 75);
  copy_private_key = image_button(*this, "button_12.png", {774, 412, 16, 16}, [this, private_key] {
    copy_secret_to_clipboard(private_key.view());
  });
  flag_m = 0;

  attach_tooltip(*this, copy_address, "Copy address");
  attach_tooltip(*this, copy_private_key, "Copy private key");
  attach_tooltip(*this, copy_mnemonic, "Copy words");
}

// The flag, the icon and the line change together in each branch; changing one alone would make
// the next press do the opposite of what the screen suggests.
void MainWindowSet2::show_privatekey() {
  if (flag_p == 0) {
    button_7.set_image(load_images("button_13.png"));
    privatekey_text.set_text(private_key_1.view());
    flag_p = 1;
  } else {
    button_7.set_image(load_images("button_7.png"));
    privatekey_text.set_text(kPrivateKeyMask);
    flag_p = 0;
  }
}

void MainWindowSet2::show_mnemonic() {
  if (flag_m == 0) {
    button_8.set_image(load_images("button_14.png"));
    mnemonic_text.set_text(words.view());
    flag_m = 1;
  } else {
    button_8.set_image(load_images("button_8.png"));
    mnemonic_text.set_text(kMnemonicMask);
    flag_m = 0;
  }
}

// The address goes straight to the Tk clipboard, without the controller's secret_clipboard that
// handles the key and the phrase.
void MainWindowSet2::copy_to_clipboard(std::string_view text) { tk::clipboard_set(interp(), text); }

void MainWindowSet2::copy_secret_to_clipboard(std::string_view text) { controller().secret_clipboard().put(text); }

}  // namespace corvelle::screens
