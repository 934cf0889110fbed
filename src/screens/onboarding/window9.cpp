/*
 * Builds the backup page through the shared backup_page recipe, naming Window10 and passing no
 * second target.
 */
#include "screens/onboarding/window9.h"

#include "screens/onboarding/backup_page.h"

namespace corvelle::screens {

Window9::Window9(const tk::Widget& parent, app::MainApplication& controller)
    : Screen(parent, controller, "assets/build_frame4") {
  create_canvas();
  backup_page(*this, {440, "Window10", nullptr});
}

}  // namespace corvelle::screens
