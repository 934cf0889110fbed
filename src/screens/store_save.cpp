/*
 * Runs one save at a time on a worker and turns the exception of a failed one into a text for the
 * screen. start() raises the flag before it hands over the work, and the answer lowers it on the
 * event loop.
 */
#include "screens/store_save.h"

#include <utility>

#include "engine/save_refused.h"
#include "tk/background.h"
#include "tk/interp.h"

namespace corvelle::screens {

const char* save_failure_text(const std::exception_ptr& failure, const char* otherwise) {
  try {
    // `failure` has to hold an exception, since rethrowing an empty pointer is undefined.
    std::rethrow_exception(failure);
  } catch (const engine::SaveRefused& e) {
    tk::Interp::report_background_error(e.what());
    switch (e.reason()) {
      case engine::SaveRefused::Reason::name_taken: return kUsernameTaken;
      case engine::SaveRefused::Reason::profile_changed: return kProfileChanged;
      case engine::SaveRefused::Reason::store_busy: return kStoreBusy;
      case engine::SaveRefused::Reason::key_replaced: return otherwise;
    }
  } catch (const std::exception& e) {
    tk::Interp::report_background_error(e.what());
  } catch (...) {
  }
  return otherwise;
}

bool StoreSave::start(Screen& screen, std::function<void()> save, std::function<void(std::exception_ptr)> done) {
  if (under_way_) return false;
  under_way_ = true;
  tk::in_background<bool>(
      screen,
      [save = std::move(save)] {
        save();
        return true;
      },
      [this, done = std::move(done)](tk::Outcome<bool>& outcome) {
        // Lowered before done runs, so done may itself start the next save.
        under_way_ = false;
        done(outcome.failure());
      });
  return true;
}

}  // namespace corvelle::screens
