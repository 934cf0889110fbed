/*
 * Builds the introduction page whose neighbours are Window and Window4; the page numbers do not
 * follow the reading order.
 */
#include "screens/onboarding/window2.h"

#include "screens/onboarding/intro_page.h"

namespace corvelle::screens {

Window2::Window2(const tk::Widget& parent, app::MainApplication& controller)
    : Screen(parent, controller, "assets/build_frame1") {
  create_canvas();
  intro_page(*this, {"Digital asset wallet", 457, 540, 538, false, 541, "Window", "Window4"});
}

}  // namespace corvelle::screens
