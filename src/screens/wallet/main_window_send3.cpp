/*
 * Builds the shared sent page in its token variant, once, at construction.
 */
#include "screens/wallet/main_window_send3.h"

#include "screens/chrome.h"
#include "screens/wallet/sent_page.h"

namespace corvelle::screens {

MainWindowSend3::MainWindowSend3(const tk::Widget& parent, app::MainApplication& controller)
    : Screen(parent, controller, "assets/frame12") {
  // The canvas comes first because build_sent_page draws on it.
  create_canvas();
  build_sent_page(*this, SentForm::token);
}

void MainWindowSend3::log_out() { screens::log_out(controller()); }

}  // namespace corvelle::screens
