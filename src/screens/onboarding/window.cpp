#include "screens/onboarding/window.h"

#include <charconv>
#include <functional>
#include <future>
#include <iostream>
#include <string>

#include "app/main_application.h"
#include "app/open_url.h"
#include "engine/engine.h"
#include "screens/recipes.h"
#include "screens/wallet_opening.h"
#include "tk/background.h"

namespace corvelle::screens {

namespace {

const EyeIcons kEye{"button_8.png"};
constexpr const char* kPlaceholder = "Username";

std::string price_text(const engine::Price& p) {
  if (p.kind == engine::Price::Kind::not_available) return "N/A";
  if (p.kind == engine::Price::Kind::empty) return "None";
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, p.value);
  return std::string(buf, r.ptr);
}

// The kept prices as diagnostic lines: the Ether price, then the token prices in a bracketed list.
void print_prices(const engine::Engine& e) {
  std::string tokens;
  for (const engine::Price& p : e.get_prices_before()) tokens += (tokens.empty() ? "" : ", ") + price_text(p);
  std::cout << price_text(e.get_price_eth_before()) << '\n' << '[' << tokens << ']' << std::endl;
}

}  // namespace

Window::Window(const tk::Widget& parent, app::MainApplication& controller)
    : Screen(parent, controller, "./assets/build1_frame9") {
  // The one price fetch of the run: the signed-in screens show these prices when they are built. It runs on the
  // engine's own thread (a wallet entry waits for it on its worker); the window need not wait for the price
  // service. The prices are printed once they are in.
  std::shared_future<void> prices = engine().start_prices();
  tk::in_background<bool>(
      *this,
      [prices] {
        prices.wait();
        return true;
      },
      [this](tk::Outcome<bool>&) { print_prices(engine()); });

  create_canvas();
  canvas_images(*this, {{"image_1.png", 150, 360}, {"image_2.png", 930, 360}, {"image_3.png", 540, 90},
                        {"image_4.png", 540, 656}});
  filled_rect(*this, 300, 170, 780, 610);
  canvas_text(*this, 461, 212.30029296875, "Welcome back", semibold(24), colour::kText);
  canvas_image(*this, "image_5.png", 539, 262.30029296875);
  const FormField user = form_field(*this, {"image_6.png", 540, 335}, "entry_1.png",
                                    {402, 306.69970703125, 276, 54}, {.placeholder = true});
  image_6 = user.frame;
  entry_1 = user.entry;
  canvas_image(*this, "image_7.png", 369.86083984375, 336);
  image_8 = canvas_image(*this, "image_8.png", 540, 435);
  info_button(*this, "button_1.png", {705, 426, 18, 18}, "Type your password");
  button_2 = eye_button(*this, kEye, {675, 426, 18, 18}, [this] { show_password(); });
  canvas_text(*this, 351, 383, "Account password", medium(12), colour::kLabel);
  const Place password{353, 407, 294, 54};
  entry_background(*this, "entry_2.png", password);
  entry_2 = field_entry(*this, password, {.password = true, .secret = true});
  button_4 = image_button(*this, "button_4.png", {340, 505, 400, 56}, [this] { login(); });
  canvas_image(*this, "image_9.png", 540, 75);
  ButtonLook on_page;
  on_page.beneath = colour::kPage;
  image_button(*this, "button_5.png", {341, 644, 69, 32}, [this] { open_help(); }, on_page);
  app::MainApplication& shell = controller;
  image_button(*this, "button_6.png", {668, 644, 70, 32}, [&shell] { shell.close_app(); }, on_page);
  show_button(*this, "button_7.png", {485, 644, 110, 32}, "Window2", on_page);
  canvas_image(*this, "image_11.png", 539, 597);
  make_placeholder(*this, entry_1, kPlaceholder);
  error_text = message_line(*this, 351, 469);
}

void Window::show_password() { toggle_masking(*this, entry_2, button_2, kEye); }

void Window::login() {
  // A second click while an entry is under way does nothing.
  if (controller().entry_under_way()) return;
  const std::string username = entry_1.get();
  const crypto::SecretText password = entry_2.get_secret();
  engine::Engine& e = engine();
  // The store first: one the key cannot open ends the attempt here, whatever the node would say.
  const engine::UserMap users = e.load_user_data();
  const engine::UserRecord* record = users.find(username);
  const bool known = record && record->password == password;
  // The connectivity test goes out with the wallet's reads in one wave; its answer is judged first.
  std::function<engine::WalletEntryReads()> read = [&e] {
    engine::WalletEntryReads r;
    r.connected = e.is_connected();
    return r;
  };
  if (known) read = [&e, username] { return e.read_wallet_entry(username, true); };
  begin_wallet_entry(*this, std::move(read), [this, &e, username, known](EntryReads reads) {
    // A node that cannot say which chain it serves is as good as one that fails the connectivity test.
    if (!reads->connected.value_or(false) || (known && !reads->chain_id.ok())) {
      error_text.set_text("Check your internet connection!");
      return;
    }
    if (!known) {
      show_red_frames(*this, {image_6, image_8}, "image_10.png");
      error_text.set_text("Password or login is wrong!");
      return;
    }
    open_wallet(*this, std::move(reads), [&e, username] { e.set_log_username(username); },
                [&e] { e.clear_log_username(); }, error_text, [this] { reset_form(); });
  });
}

void Window::reset_form() {
  entry_1.erase(0, "end");
  entry_2.erase(0, "end");
  image_6.set_image(images.at("image_6.png"));
  image_8.set_image(images.at("image_6.png"));
  canvas().focus();
  error_text.set_text("");
  entry_1.insert(0, kPlaceholder);
  entry_1.configure({{"-fg", "gray"}});
  // Whoever finds the screen next must not see a password typed in clear.
  mask(*this, entry_2, button_2, kEye);
}

void Window::open_help() { app::open_url(engine().settings().help_page_url); }

}  // namespace corvelle::screens
