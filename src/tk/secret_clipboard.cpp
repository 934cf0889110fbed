#include "tk/secret_clipboard.h"

#include <cstddef>

namespace corvelle::tk {
namespace {

// Where the character `chars` characters into UTF-8 `text` starts (the end when there are fewer).
std::size_t byte_of_char(std::string_view text, std::size_t chars) {
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xc0) == 0x80) continue;
    if (chars == 0) break;
    --chars;
  }
  return i;
}

}  // namespace

SecretClipboard::SecretClipboard(Interp& interp) : Owner(interp) {}

SecretClipboard::~SecretClipboard() {
  try {
    take_back();
  } catch (const std::exception&) {
    // The window went with the application: so did its hold on the clipboard.
  }
  text_.clear();
}

void SecretClipboard::put(std::string_view text) {
  if (window_.empty()) {
    // Never mapped: it only has to exist on the display to own the selection.
    window_ = Interp::unique_child(".", "secretclipboard");
    interp().call("frame", window_, "-width", 0, "-height", 0);
    // Tk asks for the text in pieces: `offset` and `maxChars` count characters.
    Obj serve = command_with_args([this](const std::vector<Obj>& a) {
      if (a.size() < 2) return Obj();
      const std::size_t offset = static_cast<std::size_t>(a[0].to_int());
      const std::size_t count = static_cast<std::size_t>(a[1].to_int());
      const std::string_view all = text_.view();
      const std::size_t from = byte_of_char(all, offset);
      const std::string_view rest = all.substr(from);
      return Obj(rest.substr(0, byte_of_char(rest, count)));
    });
    interp().call("selection", "handle", "-selection", "CLIPBOARD", window_, serve);
    lost_ = command([this] { let_go(); });
  }
  text_ = crypto::SecretText(text);
  held_ = true;
  // Owning the clipboard again from the same window calls no loss; another owner's loss runs its own command.
  interp().call("selection", "own", "-selection", "CLIPBOARD", "-command", lost_, window_);
}

void SecretClipboard::take_back() {
  if (!held_) return;
  let_go();
  if (!interp().has_main_window() || interp().call("winfo", "exists", window_).to_int() == 0) return;
  // Still ours (a loss would have let go already): nobody may paste it any more.
  interp().call("selection", "clear", "-displayof", window_, "-selection", "CLIPBOARD");
}

void SecretClipboard::let_go() {
  held_ = false;
  text_.clear();
}

}  // namespace corvelle::tk
