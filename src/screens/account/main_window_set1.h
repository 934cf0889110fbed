#pragma once
// The password gate in front of the private key and the recovery phrase: the account password typed once more,
// compared with the stored one; only a match shows the secrets screen. Attempts are unlimited. Leaving by the
// side bar or tab 1 resets the form.
#include <string>

#include "screens/screen.h"
#include "tk/widget.h"

namespace corvelle::screens {

class MainWindowSet1 : public Screen {
 public:
  MainWindowSet1(const tk::Widget& parent, app::MainApplication& controller);

  // The eye button: masks or unmasks the entry.
  void show_password();
  // The Confirm button.
  void compare_passwords();
  // Leave for another screen, then reset the form.
  void open_MainWindow();
  void open_MainWindowSend();
  void open_MainWindowH();
  void open_MainWindowSet();

  tk::Entry entry_1;
  tk::CanvasImage image_8;  // field frame
  tk::Button button_7;      // eye button
  tk::Button confirm;       // Confirm
  tk::CanvasText invalid_password;
  tk::Button tab_1, tab_2;

 private:
  void leave_for(const std::string& key);
  // The placeholder back, readable and grey, the frame normal, the message gone, the focus off the entry.
  void clear_form();
};

}  // namespace corvelle::screens
