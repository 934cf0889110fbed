/*
 * Offers two picture buttons side by side: the left leads to Window9 through create_new_wallet,
 * the right straight to Window8. Choosing only changes the page; the engine is not called here.
 */
#include "screens/onboarding/window7.h"

#include "app/main_application.h"
#include "screens/recipes.h"

namespace corvelle::screens {

Window7::Window7(const tk::Widget& parent, app::MainApplication& controller)
    : Screen(parent, controller, "assets/build_frame8") {
  create_canvas();
  canvas_images(*this, {{"image_1.png", 65, 360},
                        {"image_2.png", 1015, 360},
                        {"image_3.png", 540, 378},
                        {"image_4.png", 540, 93},
                        {"image_5.png", 540, 645}});
  image_button(*this, "button_1.png", {128, 163, 404, 442}, [this] { create_new_wallet(); });
  // The left button ends at 128 + 404 = 532, so 16 px separate the two.
  show_button(*this, "button_2.png", {548, 163, 404, 442}, "Window8");
  canvas_image(*this, "image_6.png", 540, 75);
}

void Window7::create_new_wallet() { controller().show_frame("Window9"); }

}  // namespace corvelle::screens
