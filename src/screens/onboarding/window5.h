#pragma once
// The user name step of a registration: the typed name becomes the pending registration's, unless it is empty
// or already has a profile in the user store, or the store cannot be read to tell.
#include "screens/screen.h"
#include "tk/widget.h"

namespace corvelle::screens {

inline constexpr const char* kUserStoreUnreadable = "Could not read the user store!";

class Window5 : public Screen {
 public:
  Window5(const tk::Widget& parent, app::MainApplication& controller);

  // Next.
  void get_entry();

  tk::Entry entry_1;   // the user name
  tk::Button button_1; // info button
  tk::Button button_3; // Next
  tk::CanvasText text; // message line
};

}  // namespace corvelle::screens
