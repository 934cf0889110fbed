#pragma once
// The third introduction page, last before the registration.
#include "screens/screen.h"
#include "tk/widget.h"

namespace corvelle::screens {

class Window3 : public Screen {
 public:
  Window3(const tk::Widget& parent, app::MainApplication& controller);
};

}  // namespace corvelle::screens
