#pragma once
// The sign-in screen: user name and password against the user store, once the node can be reached. Its
// footer links open the help page, start a registration and end the program. Building it starts the fetch of
// the prices the signed-in screens show (Engine::start_prices), which goes on while the window is in use.
#include "screens/screen.h"
#include "tk/widget.h"

namespace corvelle::screens {

class Window : public Screen {
 public:
  Window(const tk::Widget& parent, app::MainApplication& controller);

  void show_password();
  // The sign-in button: reads the user store, then starts the wallet entry, whose one wave of reads asks the
  // node first of all whether it can be reached; the outcome shows once the answers are in.
  void login();
  // The help link.
  void open_help();

  tk::Entry entry_1;          // user name, with the placeholder "Username"
  tk::Entry entry_2;          // password
  tk::Button button_2;        // eye
  tk::Button button_4;        // sign in
  tk::CanvasImage image_6;    // user name field frame
  tk::CanvasImage image_8;    // password field frame
  tk::CanvasText error_text;  // message line

 private:
  // After a successful sign-in: the form as a newcomer finds it.
  void reset_form();
};

}  // namespace corvelle::screens
