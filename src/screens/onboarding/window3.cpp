/*
 * Builds the introduction page between Window4 and Window5, so this page comes after Window4
 * despite its lower number.
 */
#include "screens/onboarding/window3.h"

#include "screens/onboarding/intro_page.h"

namespace corvelle::screens {

Window3::Window3(const tk::Widget& parent, app::MainApplication& controller)
    : Screen(parent, controller, "assets/build_frame2") {
  create_canvas();
  intro_page(*this, {"Your future", 491, 540, 541, false, 541, "Window4", "Window5"});
}

}  // namespace corvelle::screens
