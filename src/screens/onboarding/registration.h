#pragma once
// The end of a registration. Several onboarding screens keep parts of the registration in progress (the typed
// passwords, the wallet whose words are shown); once its profile is saved they hear kRegistrationEnded through
// the shell and let go of them, so the next registration in the same run starts clean and gets a wallet of its
// own.
#include <string_view>

#include "screens/screen.h"
#include "tk/widget.h"

namespace corvelle::screens {

inline constexpr std::string_view kRegistrationEnded = "registration ended";

// What a registration screen shows in red when the profile could not be written.
inline constexpr const char* kSaveFailed = "Could not save the wallet!";

// Saves the pending registration's profile with the profiles of this run. On success the pending wallet is
// forgotten, every screen hears kRegistrationEnded and the result is true. On failure the store stays as it
// was, `message` shows kSaveFailed and the result is false.
bool save_registration(Screen& s, const tk::CanvasText& message);

}  // namespace corvelle::screens
