#pragma once
// The confirmation step of a registration: the password typed again must equal the pending one. A mismatch
// turns the field's label and frame red; a match leads to the choice between a new and a restored wallet.
#include <string_view>

#include "screens/screen.h"
#include "tk/widget.h"

namespace corvelle::screens {

class Window6_2 : public Screen {
 public:
  Window6_2(const tk::Widget& parent, app::MainApplication& controller);

  void show_password();
  // Next.
  void check_passwords();
  void back();

  // The typed confirmation is cleared once the registration it belongs to is saved.
  void notice(std::string_view what) override;

  tk::CanvasText confirm_text;  // field label
  tk::CanvasImage image_7;      // field frame
  tk::Entry entry_1;
  tk::Button button_2;  // eye
  tk::Button button_4;  // Next
};

}  // namespace corvelle::screens
