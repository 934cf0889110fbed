#pragma once
// The secrets screen, reached only through the password gate: the address in full, the private key and the
// recovery phrase behind masks that their eye buttons lift and put back, and a copy button for each value that
// puts the whole value, as stored, on the clipboard. The values are read once, when the screen is built.
#include <string>
#include <string_view>

#include "crypto/secret_text.h"
#include "screens/screen.h"
#include "tk/widget.h"

namespace corvelle::screens {

// What the key and phrase lines show while masked, whatever the lengths of the values.
inline constexpr std::string_view kPrivateKeyMask =
    "**********************************************************";  // 58
inline constexpr std::string_view kMnemonicMask =
    "*************************************************************************************";  // 85

// The key as the screen shows it: its first 18 characters, "...", and everything from index 38 on.
crypto::SecretText shortened_private_key(std::string_view key);
// The phrase's words, white space of any length between them, joined by " | ".
crypto::SecretText separated_words(std::string_view mnemonic);

class MainWindowSet2 : public Screen {
 public:
  MainWindowSet2(const tk::Widget& parent, app::MainApplication& controller);

  // Eye buttons: each shows its value, or masks it again.
  void show_privatekey();
  void show_mnemonic();
  void copy_to_clipboard(std::string_view text);
  // The key or the phrase: log-out takes it back from the clipboard.
  void copy_secret_to_clipboard(std::string_view text);

  crypto::SecretText private_key_1;  // the key as shown
  crypto::SecretText words;          // the phrase as shown
  int flag_p = 0;             // 1 while the key shows
  int flag_m = 0;             // 1 while the phrase shows
  tk::CanvasText address_text, privatekey_text, mnemonic_text;
  tk::Button button_7, button_8;  // eye buttons of the key and the phrase
  tk::Button copy_address, copy_private_key, copy_mnemonic;
  tk::Button tab_1, tab_2;
};

}  // namespace corvelle::screens
