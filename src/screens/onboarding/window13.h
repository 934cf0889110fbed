#pragma once
// The last onboarding page: the wallet is created; its button opens the wallet under the registration's user
// name.
#include "screens/screen.h"
#include "tk/widget.h"

namespace corvelle::screens {

class Window13 : public Screen {
 public:
  Window13(const tk::Widget& parent, app::MainApplication& controller);

  // The wallet entry of a new or restored wallet.
  void show_wallet();

  tk::CanvasText error_text;  // message line: a wallet that could not be opened
};

}  // namespace corvelle::screens
