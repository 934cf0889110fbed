#pragma once
// The page shown once a new password is stored: a message drawn entirely in artwork, a link back to the
// dashboard, and the settings chrome with the password change as its current tab. It reads nothing and holds
// no state, so every showing looks the same.
#include "screens/screen.h"

namespace corvelle::screens {

class MainWindowSet3 : public Screen {
 public:
  MainWindowSet3(const tk::Widget& parent, app::MainApplication& controller);

  // The settings tabs and the dashboard link, for tests that drive the page.
  tk::Button tab_1, tab_2, dashboard_link;
};

}  // namespace corvelle::screens
