#pragma once
// The twelve words of the new wallet's recovery phrase, with a copy button and a Continue button that becomes
// usable a while after the page is built. Building the page makes the engine create the wallet; once a
// registration is saved, the page makes the next registration's wallet and shows its words instead.
#include <array>
#include <string>
#include <string_view>

#include "crypto/secret_text.h"
#include "screens/screen.h"
#include "tk/widget.h"

namespace corvelle::screens {

class Window11 : public Screen {
 public:
  Window11(const tk::Widget& parent, app::MainApplication& controller);

  void copy_to_clipboard();
  // Enables Continue (the timer's callback).
  void change_button();

  void notice(std::string_view what) override;

  // The phrase shown, as the engine gave it; the copy button copies it.
  crypto::SecretText mnemonic;
  tk::Button button_1;  // Continue
  tk::Button button_2;  // copy
  std::array<tk::CanvasText, 12> word_texts;  // word n is word_texts[n - 1]

 private:
  // Asks the engine for a new wallet and keeps its phrase in `mnemonic`.
  void new_wallet();
  void draw_words();
};

}  // namespace corvelle::screens
