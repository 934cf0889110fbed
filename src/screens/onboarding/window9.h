#pragma once
// The backup acknowledgement with its box unticked: Continue stays disabled.
#include "screens/screen.h"
#include "tk/widget.h"

namespace corvelle::screens {

class Window9 : public Screen {
 public:
  Window9(const tk::Widget& parent, app::MainApplication& controller);
};

}  // namespace corvelle::screens
