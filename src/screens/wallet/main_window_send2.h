#pragma once
// The page shown after an Ether transfer was handed to the network.
#include "screens/screen.h"

namespace corvelle::screens {

class MainWindowSend2 : public Screen {
 public:
  MainWindowSend2(const tk::Widget& parent, app::MainApplication& controller);
  void log_out();
};

}  // namespace corvelle::screens
