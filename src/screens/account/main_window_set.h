#pragma once
// The password change: old password, new password and the new one again, each a placeholder entry that masks
// what is typed, with an eye button; an action button enabled while no entry is empty; the old password checked
// against the stored one, the new one against its repetition; and on success the new password saved and the
// confirmation page shown. Leaving by the side bar or tab 2 resets the form.
#include <string>

#include "screens/screen.h"
#include "screens/store_save.h"
#include "tk/owner.h"
#include "tk/widget.h"

namespace corvelle::screens {

// What the message line says when the new password could not be written to the user store.
inline constexpr const char* kPasswordSaveFailed = "Could not save the password!";

class MainWindowSet : public Screen {
 public:
  MainWindowSet(const tk::Widget& parent, app::MainApplication& controller);

  // Enables the action button when no entry is empty, disables it otherwise.
  void check_entries();
  // The action button: the two checks, then the change.
  void change_password();
  // Eye buttons of the old, new and repeated password.
  void show_password();
  void show_password1();
  void show_password2();
  // Leave for another screen, then reset the form.
  void open_MainWindow();
  void open_MainWindowSend();
  void open_MainWindowH();
  void open_MainWindowSet1();

  tk::CanvasImage image_8, image_9, image_10;  // field frames: old, new, repeated
  tk::Button button_6, button_9, button_10;    // eye buttons: old, new, repeated
  tk::Entry entry_1, entry_2, entry_3;         // old, new, repeated
  tk::Button button_7;                         // action button
  tk::CanvasText error_text;                   // message line
  tk::Button tab_1, tab_2;

 private:
  void toggle(const tk::Entry& entry, const tk::Button& eye);
  void leave_for(const std::string& key);
  void form_reset();

  tk::Timer paste_check_;
  StoreSave save_;  // the new password's save, on a worker
};

}  // namespace corvelle::screens
