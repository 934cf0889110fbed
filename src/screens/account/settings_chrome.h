#pragma once
// The frame of the three settings screens that share their artwork's names (password change, password gate,
// secrets): four backdrop pieces around the content panel, then the side bar with Settings as the current
// section. Only the panel's height differs between them, and with it where the pieces sit.
#include "screens/chrome.h"

namespace corvelle::screens {

// `below`: centre height of the piece under the panel; `sides`: of the pieces left and right of it.
void settings_frame(Screen& s, double below, double sides, const MenuCommands& commands = {});

}  // namespace corvelle::screens
