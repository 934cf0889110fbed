#include "screens/account/main_window_set3.h"

#include "app/main_application.h"

#include "screens/chrome.h"
#include "screens/recipes.h"

namespace corvelle::screens {

MainWindowSet3::MainWindowSet3(const tk::Widget& parent, app::MainApplication& controller)
    : Screen(parent, controller, "assets/frame13") {
  create_canvas();
  canvas_images(*this, {{"image_1.png", 682, 626}, {"image_2.png", 682, 31}, {"image_3.png", 307, 297},
                        {"image_4.png", 1063, 297}});

  // This page draws its side bar in an order of its own: the top and the menu first, the foot last.
  const SideBarArt art{.log_out = "button_8.png",
                       .foot = "image_10.png",
                       .top = "image_5.png",
                       .dashboard = "button_1.png",
                       .send = "button_2.png",
                       .history = "button_3.png",
                       .settings = "button_4.png"};
  side_bar_panel(*this);
  side_bar_top(*this, art);
  menu_buttons(*this, art, Section::Settings);

  content_panel(*this, 550);
  const Tabs tabs = tab_pair(*this, "button_5.png", {}, "button_6.png",
                             [&shell = controller] { shell.show_frame("MainWindowSet1"); });
  tab_1 = tabs.first;
  tab_2 = tabs.second;
  canvas_image(*this, "image_6.png", 150, 75);

  // The second message image sits two pixels left of the first and over it.
  canvas_images(*this, {{"image_7.png", 690, 248}, {"image_8.png", 688, 248}, {"image_9.png", 690, 369}});
  dashboard_link = show_button(*this, "button_7.png", {641, 438, 96, 14}, "MainWindow");
  side_bar_foot(*this, art);
}

}  // namespace corvelle::screens
