#pragma once
// The backup acknowledgement with its box ticked: Continue shows the recovery phrase.
#include "screens/screen.h"
#include "tk/widget.h"

namespace corvelle::screens {

class Window10 : public Screen {
 public:
  Window10(const tk::Widget& parent, app::MainApplication& controller);
};

}  // namespace corvelle::screens
