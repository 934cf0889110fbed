// The one list of the program's screens. Adding a screen: include its header and add CORVELLE_SCREEN(Class) at
// its place in the building order; the class name is the screen's key.
#include "screens/registry.h"

#include "screens/account/main_window_h.h"
#include "screens/account/main_window_set.h"
#include "screens/account/main_window_set1.h"
#include "screens/account/main_window_set2.h"
#include "screens/account/main_window_set3.h"
#include "screens/wallet/main_window.h"
#include "screens/wallet/main_window_send.h"
#include "screens/wallet/main_window_send1.h"
#include "screens/wallet/main_window_send2.h"
#include "screens/wallet/main_window_send3.h"
#include "screens/onboarding/window.h"
#include "screens/onboarding/window10.h"
#include "screens/onboarding/window11.h"
#include "screens/onboarding/window12.h"
#include "screens/onboarding/window13.h"
#include "screens/onboarding/window2.h"
#include "screens/onboarding/window3.h"
#include "screens/onboarding/window4.h"
#include "screens/onboarding/window5.h"
#include "screens/onboarding/window6.h"
#include "screens/onboarding/window6_2.h"
#include "screens/onboarding/window7.h"
#include "screens/onboarding/window8.h"
#include "screens/onboarding/window9.h"

namespace corvelle::screens {

app::ScreenRegistry program_screens() {
  app::ScreenRegistry r;
  // Built once at start-up, in this order: Window, Window2, Window3, Window4, Window5, Window6, Window6_2,
  // Window7, Window8, Window9, Window10, Window11, Window12, Window13. The shell shows "Window" when done.
  r.onboarding = {CORVELLE_SCREEN(Window),   CORVELLE_SCREEN(Window2),  CORVELLE_SCREEN(Window3),
                  CORVELLE_SCREEN(Window4),  CORVELLE_SCREEN(Window5),  CORVELLE_SCREEN(Window6),
                  CORVELLE_SCREEN(Window6_2), CORVELLE_SCREEN(Window7), CORVELLE_SCREEN(Window8),
                  CORVELLE_SCREEN(Window9),  CORVELLE_SCREEN(Window10), CORVELLE_SCREEN(Window11),
                  CORVELLE_SCREEN(Window12), CORVELLE_SCREEN(Window13)};
  // Built by add_frames at every wallet entry, in this order: MainWindow, MainWindowSet, MainWindowSet1,
  // MainWindowH, MainWindowSend, MainWindowSend1, MainWindowSend2, MainWindowSet2, MainWindowSend3,
  // MainWindowSet3.
  r.signed_in = {
      CORVELLE_SCREEN(MainWindow),
      CORVELLE_SCREEN(MainWindowSet),
      CORVELLE_SCREEN(MainWindowSet1),
      CORVELLE_SCREEN(MainWindowH),
      CORVELLE_SCREEN(MainWindowSend),
      CORVELLE_SCREEN(MainWindowSend1),
      CORVELLE_SCREEN(MainWindowSend2),
      CORVELLE_SCREEN(MainWindowSet2),
      CORVELLE_SCREEN(MainWindowSend3),
      CORVELLE_SCREEN(MainWindowSet3),
  };
  return r;
}

}  // namespace corvelle::screens
