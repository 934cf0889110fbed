#pragma once
// Saves of the user store started from a screen. A save may wait for another copy of the program that holds the
// store (a few seconds at most), so it runs on a worker and its answer comes back to the screen on the event loop;
// while it is under way, a second press starts nothing.
#include <exception>
#include <functional>

#include "screens/screen.h"
#include "tk/widget.h"

namespace corvelle::screens {

// The message line's texts for a save that the engine refused.
inline constexpr const char* kUsernameTaken = "Username already exists!";
inline constexpr const char* kStoreBusy = "Wallet file busy, try again!";
inline constexpr const char* kProfileChanged = "Password changed elsewhere! Try again.";

// The text for a save that failed with `failure`: a name registered meanwhile, a profile changed meanwhile and a
// store another copy kept busy each have their own; anything else (the key file replaced among them) is
// `otherwise`. The failure itself goes to the background-error report (engine failures never name a secret).
const char* save_failure_text(const std::exception_ptr& failure, const char* otherwise);

class StoreSave {
 public:
  // Runs save() on a worker unless a save of this object is under way (then returns false); done(failure) follows
  // on the event loop while `screen` lives, with no failure when the save succeeded.
  bool start(Screen& screen, std::function<void()> save, std::function<void(std::exception_ptr)> done);
  bool under_way() const { return under_way_; }

 private:
  bool under_way_ = false;
};

}  // namespace corvelle::screens
