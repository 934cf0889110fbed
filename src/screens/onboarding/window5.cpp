#include "screens/onboarding/window5.h"

#include <exception>

#include "app/main_application.h"
#include "engine/engine.h"
#include "screens/onboarding/registration_page.h"
#include "screens/recipes.h"
#include "screens/store_save.h"

namespace corvelle::screens {

Window5::Window5(const tk::Widget& parent, app::MainApplication& controller)
    : Screen(parent, controller, "assets/build1_frame4") {
  create_canvas();
  registration_page(*this, 682, "Create local account", 431);
  canvas_image(*this, "image_7.png", 540, 514);
  canvas_text(*this, 350, 462, "Username", medium(12), colour::kLabel);
  const Place entry{402, 485.69970703125, 276, 54};
  entry_background(*this, "entry_1.png", entry);
  entry_1 = field_entry(*this, entry);
  canvas_image(*this, "image_8.png", 369.86083984375, 515);
  button_1 = info_button(*this, "button_1.png", {705, 505.69970703125, 18, 18},
                         "Your account username must be\nat least 1 character long");
  show_button(*this, "button_2.png", {kBackX, 583.6997680664062, kStepButtonWidth, kStepButtonHeight}, "Window3");
  button_3 = image_button(*this, "button_3.png", {kNextX, 583.6997680664062, kStepButtonWidth, kStepButtonHeight},
                          [this] { get_entry(); });
  canvas_image(*this, "image_9.png", 540, 75);
  text = message_line(*this, 350, 556);
}

void Window5::get_entry() {
  const std::string name = entry_1.get();
  if (name.empty()) {
    text.set_text("Invalid username!");
    return;
  }
  // Registering a name again would replace that user's profile, wallet and all, at the next save. A store
  // that cannot be read cannot say whether the name is free: the form stays, with a message.
  bool taken = false;
  try {
    taken = engine().load_user_data().contains(name);
  } catch (const std::exception&) {
    text.set_text(kUserStoreUnreadable);
    return;
  }
  if (taken) {
    text.set_text(kUsernameTaken);
    return;
  }
  engine().set_username(name);
  text.set_text("");
  controller().show_frame("Window6");
}

}  // namespace corvelle::screens
