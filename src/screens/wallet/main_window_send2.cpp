/*
 * Builds the shared sent page in its Ether variant, once, at construction.
 */
#include "screens/wallet/main_window_send2.h"

#include "screens/chrome.h"
#include "screens/wallet/sent_page.h"

namespace corvelle::screens {

MainWindowSend2::MainWindowSend2(const tk::Widget& parent, app::MainApplication& controller)
    : Screen(parent, controller, "assets/frame3") {
  create_canvas();
  build_sent_page(*this, SentForm::ether);
}

// The qualifier is needed: a bare log_out would name this member.
void MainWindowSend2::log_out() { screens::log_out(controller()); }

}  // namespace corvelle::screens
