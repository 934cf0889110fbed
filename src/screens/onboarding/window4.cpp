/*
 * Builds the introduction page between Window2 and Window3; the flag passed as true is false on
 * those two.
 */
#include "screens/onboarding/window4.h"

#include "screens/onboarding/intro_page.h"

namespace corvelle::screens {

Window4::Window4(const tk::Widget& parent, app::MainApplication& controller)
    : Screen(parent, controller, "assets/build_frame3") {
  create_canvas();
  intro_page(*this, {"Private & Secure", 467, 539, 540, true, 540, "Window2", "Window3"});
}

}  // namespace corvelle::screens
