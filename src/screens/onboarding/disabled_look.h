#pragma once
// Action buttons created disabled. Tk draws a stipple in a disabled image button's background colour over its
// picture; with the background set to the body colour of the disabled artwork the stipple falls into the body
// unseen and only dims the label, instead of hatching the whole button in the colour beneath it.
#include "screens/recipes.h"

namespace corvelle::screens {

inline constexpr const char* kDisabledBody = "#242424";

inline ButtonLook disabled_action() { return {.state = "disabled", .bg = kDisabledBody}; }

}  // namespace corvelle::screens
