/*
 * Draws the backdrop pieces, then the side bar. The upper piece stays at 31; the others follow the
 * panel's height, for instance 626 below and 297 at the sides for a panel of 550.
 */
#include "screens/account/settings_chrome.h"

namespace corvelle::screens {

void settings_frame(Screen& s, double below, double sides, const MenuCommands& commands) {
  canvas_images(s, {{"image_1.png", 682, below}, {"image_2.png", 682, 31}, {"image_3.png", 307, sides},
                    {"image_4.png", 1063, sides}});
  side_bar(s,
           {.log_out = "button_1.png",
            .foot = "image_5.png",
            .top = "image_6.png",
            .dashboard = "button_2.png",
            .send = "button_3.png",
            .history = "button_4.png",
            .settings = "button_5.png"},
           Section::Settings, commands);
}

}  // namespace corvelle::screens
