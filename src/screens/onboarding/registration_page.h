#pragma once
// The page the three form steps of a registration share (user name, password, confirmation): four backdrop
// images, the card, the picture above the title, the title and the picture below it. Each step adds its field
// and buttons below.
#include <string_view>

#include "screens/screen.h"

namespace corvelle::screens {

// `bottom_y`: the centre of the bottom backdrop image; `title_x`: the left edge of the title.
void registration_page(Screen& s, double bottom_y, std::string_view title, double title_x);

// Back and Next of a registration step: 194x56, side by side at x 340 and 546.
inline constexpr double kBackX = 340;
inline constexpr double kNextX = 546;
inline constexpr double kStepButtonWidth = 194;
inline constexpr double kStepButtonHeight = 56;

}  // namespace corvelle::screens
