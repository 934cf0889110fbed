#include "screens/onboarding/registration.h"

#include <exception>

#include "app/main_application.h"
#include "engine/engine.h"
#include "screens/recipes.h"

namespace corvelle::screens {

bool save_registration(Screen& s, const tk::CanvasText& message) {
  engine::Engine& engine = s.engine();
  try {
    engine.save_user_data(engine.set_new_user());
  } catch (const std::exception& e) {
    // Engine failures name what failed, never a secret.
    tk::Interp::report_background_error(e.what());
    message.set_fill(colour::kError);
    message.set_text(kSaveFailed);
    return false;
  }
  message.set_text("");
  engine.clear_pending_wallet();
  s.controller().notify_screens(kRegistrationEnded);
  return true;
}

}  // namespace corvelle::screens
