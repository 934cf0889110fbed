#pragma once
// The choice between a new wallet and restoring one from its recovery phrase. Its words are in its artwork.
#include "screens/screen.h"
#include "tk/widget.h"

namespace corvelle::screens {

class Window7 : public Screen {
 public:
  Window7(const tk::Widget& parent, app::MainApplication& controller);

  // The new-wallet choice: leads to the backup acknowledgement.
  void create_new_wallet();
};

}  // namespace corvelle::screens
