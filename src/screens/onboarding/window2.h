#pragma once
// The first introduction page.
#include "screens/screen.h"
#include "tk/widget.h"

namespace corvelle::screens {

class Window2 : public Screen {
 public:
  Window2(const tk::Widget& parent, app::MainApplication& controller);
};

}  // namespace corvelle::screens
