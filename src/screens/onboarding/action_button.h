#pragma once
// Action buttons that are disabled at first and change state later.
//
// Tk draws a stipple in a disabled image button's background colour over its picture; with the background set
// to the body colour of the disabled artwork the stipple falls into the body unseen and only dims the label,
// instead of hatching the whole button in the colour beneath it.
#include <string>
#include <string_view>

#include "screens/recipes.h"

namespace corvelle::screens {

inline constexpr const char* kDisabledBody = "#242424";

inline ButtonLook disabled_action() { return {.state = "disabled", .bg = kDisabledBody}; }

// Loads `file` again and gives it to the button together with the state.
inline void set_action(Screen& s, const tk::Button& button, const std::string& file, std::string_view state) {
  button.configure({{"-image", s.load_images(file).name()}, {"-state", state}});
}

}  // namespace corvelle::screens
