/*
 * Gives backup_page both keys, so Continue is enabled and leads to Window11, while the box leads
 * back to Window9.
 */
#include "screens/onboarding/window10.h"

#include "screens/onboarding/backup_page.h"

namespace corvelle::screens {

Window10::Window10(const tk::Widget& parent, app::MainApplication& controller)
    : Screen(parent, controller, "assets/build_frame5") {
  create_canvas();
  backup_page(*this, {439, "Window9", "Window11"});
}

}  // namespace corvelle::screens
