/*
 * Shows the success page and turns its button into a wallet entry. show_wallet takes the user name
 * from the engine and hands begin_wallet_entry two steps: one reads the wallet, the other passes
 * what was read to open_wallet with the page's message line.
 */
#include "screens/onboarding/window13.h"

#include <string>

#include "app/main_application.h"
#include "engine/engine.h"
#include "screens/recipes.h"
#include "screens/wallet_opening.h"

namespace corvelle::screens {

Window13::Window13(const tk::Widget& parent, app::MainApplication& controller)
    : Screen(parent, controller, "assets/build_frame6") {
  create_canvas();
  canvas_image(*this, "image_1.png", 540, 360);
  filled_rect(*this, 300, 165, 780, 625);
  canvas_image(*this, "image_2.png", 540, 277);
  canvas_text(*this, 460, 388, "Wallet created!", semibold(24), colour::kText);
  canvas_image(*this, "image_3.png", 539, 448);
  image_button(*this, "button_1.png", {384, 507, 312, 56}, [this] { show_wallet(); });
  canvas_image(*this, "image_4.png", 540, 75);
  canvas_image(*this, "image_5.png", 539, 611);
  // Between the button and the picture at the foot of the card.
  error_text = message_line(*this, 384, 575);
}

void Window13::show_wallet() {
  // A second click while an entry is under way does nothing.
  if (controller().entry_under_way()) return;
  // value() needs a user name to be present; the registration's name step sets it with
  // set_username before this page can follow.
  const std::string username = engine().get_username().value();
  engine::Engine& e = engine();
  // The closures copy username, since a reference to this local would dangle if they ran after the
  // function returned.
  begin_wallet_entry(*this, [&e, username] { return e.read_wallet_entry(username, false); },
                     [this, &e, username](EntryReads reads) {
                       open_wallet(*this, std::move(reads), [&e, username] { e.set_log_username(username); },
                                   [&e] { e.clear_log_username(); }, error_text, [this] { error_text.set_text(""); });
                     });
}

}  // namespace corvelle::screens
