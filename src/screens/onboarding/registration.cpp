/*
 * Builds the profile at once, then hands the write to a worker through save; the second callback
 * turns its outcome into a message and the caller's saved or failed.
 */
#include "screens/onboarding/registration.h"

#include <exception>
#include <utility>

#include "app/main_application.h"
#include "engine/engine.h"
#include "screens/recipes.h"

namespace corvelle::screens {

void save_registration(Screen& s, StoreSave& save, const tk::CanvasText& message, std::function<void()> saved,
                       std::function<void()> failed) {
  engine::Engine& engine = s.engine();
  engine::UserMap profile;
  try {
    profile = engine.set_new_user();
  } catch (const std::exception& e) {
    tk::Interp::report_background_error(e.what());
    message.set_fill(colour::kError);
    message.set_text(kSaveFailed);
    if (failed) failed();
    return;
  }
  // The worker runs after this function may have returned, so it owns the profile; engine, s and
  // save must outlive the save.
  save.start(
      s, [&engine, profile = std::move(profile)] { engine.save_new_user(profile); },
      [&s, &engine, message, saved = std::move(saved), failed = std::move(failed)](std::exception_ptr failure) {
        if (failure) {
          message.set_fill(colour::kError);
          message.set_text(save_failure_text(failure, kSaveFailed));
          if (failed) failed();
          return;
        }
        message.set_text("");
        // Before the notice, because Window11 answers it by creating the next wallet, which a
        // later clear would drop.
        engine.clear_pending_wallet();
        s.controller().notify_screens(kRegistrationEnded);
        // Unlike failed, saved is called untested and must not be empty.
        saved();
      });
}

}  // namespace corvelle::screens
