#pragma once
// The end of a registration. Several onboarding screens keep parts of the registration in progress (the typed
// passwords, the wallet whose words are shown); once its profile is saved they hear kRegistrationEnded through
// the shell and let go of them, so the next registration in the same run starts clean and gets a wallet of its
// own.
#include <functional>
#include <string_view>

#include "screens/screen.h"
#include "screens/store_save.h"
#include "tk/widget.h"

namespace corvelle::screens {

inline constexpr std::string_view kRegistrationEnded = "registration ended";

// What a registration screen shows in red when the profile could not be written.
inline constexpr const char* kSaveFailed = "Could not save the wallet!";

// Saves the pending registration's profile on a worker (`save`: one save of the screen at a time; a press while
// one is under way starts nothing). The name must still be free when the store is written. On success the
// pending wallet is forgotten, every screen hears kRegistrationEnded and saved() runs. On failure the store
// stays as it was, `message` says why in red (kUsernameTaken for a name registered meanwhile by another copy of
// the program, kStoreBusy when that copy held the store too long, kSaveFailed otherwise) and failed() runs; the
// form stays as it is.
void save_registration(Screen& s, StoreSave& save, const tk::CanvasText& message, std::function<void()> saved,
                       std::function<void()> failed = {});

}  // namespace corvelle::screens
