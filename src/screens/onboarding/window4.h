#pragma once
// The second introduction page.
#include "screens/screen.h"
#include "tk/widget.h"

namespace corvelle::screens {

class Window4 : public Screen {
 public:
  Window4(const tk::Widget& parent, app::MainApplication& controller);
};

}  // namespace corvelle::screens
