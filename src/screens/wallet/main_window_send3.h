#pragma once
// The page shown after a token transfer was handed to the network.
#include "screens/screen.h"

namespace corvelle::screens {

class MainWindowSend3 : public Screen {
 public:
  MainWindowSend3(const tk::Widget& parent, app::MainApplication& controller);
  void log_out();
};

}  // namespace corvelle::screens
