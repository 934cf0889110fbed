#pragma once
// A secret on the clipboard (a recovery phrase, a private key) that the program can take back. The clipboard is
// served from a window of the program's own rather than through Tk's clipboard, so the program knows whether
// the clipboard still holds what it put there: anyone else who copies something (another program, or another
// copy in this one) takes the clipboard over, and the secret is let go of then.
#include <string>
#include <string_view>

#include "crypto/secret_text.h"
#include "tk/owner.h"

namespace corvelle::tk {

class SecretClipboard : public Owner {
 public:
  explicit SecretClipboard(Interp& interp);
  // Takes the secret back (take_back) if the window is still there.
  ~SecretClipboard() override;

  // Puts text on the clipboard, in place of whatever it held.
  void put(std::string_view text);
  // Empties the clipboard when it still holds the text put there last; what anyone put there since stays.
  void take_back();
  // Whether the clipboard holds the text put there last.
  bool holds() const { return held_; }

 private:
  void let_go();

  std::string window_;  // the window that owns the clipboard while it holds the secret; made at the first put
  Obj lost_;            // runs when the clipboard goes to another owner
  crypto::SecretText text_;
  bool held_ = false;
};

}  // namespace corvelle::tk
