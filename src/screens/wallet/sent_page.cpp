/*
 * Draws the images and side bar on the screen's canvas, then wires the tabs according to the form
 * and adds the dashboard link.
 */
#include "screens/wallet/sent_page.h"

#include "app/main_application.h"
#include "screens/chrome.h"
#include "screens/recipes.h"

namespace corvelle::screens {

void build_sent_page(Screen& s, SentForm form) {
  canvas_image(s, "image_1.png", 540, 360);
  SideBarArt art{"button_1.png", "image_2.png", "image_3.png", "button_2.png", "button_3.png", "button_4.png",
                 "button_5.png"};
  side_bar(s, art, Section::Send);
  canvas_image(s, "image_4.png", 150, 75);  // header image
  content_panel(s, 568);
  canvas_image(s, "image_5.png", 690, 248);
  canvas_image(s, "image_6.png", 690, 369);
  canvas_image(s, "image_7.png", 690, 427);
  app::MainApplication& shell = s.controller();
  // The handler keeps a reference to the controller, which must outlive the tab, and a bare
  // pointer to the key, so pass string literals.
  auto show = [&shell](const char* key) { return [&shell, key] { shell.show_frame(key); }; };
  if (form == SentForm::ether) {
    // The empty handler goes to the Ether tab here and to the token tab below.
    tab_pair(s, "button_6.png", {}, "button_7.png", show("MainWindowSend1"));
  } else {
    tab_pair(s, "button_6.png", show("MainWindowSend"), "button_7.png", {});
  }
  show_button(s, "button_8.png", {641, 461, 96, 14}, "MainWindow");  // dashboard link
}

}  // namespace corvelle::screens
