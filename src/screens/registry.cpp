// The one list of the program's screens. Adding a screen: include its header and add CORVELLE_SCREEN(Class) at
// its place in the building order; the class name is the screen's key.
#include "screens/registry.h"

namespace corvelle::screens {

app::ScreenRegistry program_screens() {
  app::ScreenRegistry r;
  // Built once at start-up, in this order: Window, Window2, Window3, Window4, Window5, Window6, Window6_2,
  // Window7, Window8, Window9, Window10, Window11, Window12, Window13. The shell shows "Window" when done.
  r.onboarding = {};
  // Built by add_frames at every wallet entry, in this order: MainWindow, MainWindowSet, MainWindowSet1,
  // MainWindowH, MainWindowSend, MainWindowSend1, MainWindowSend2, MainWindowSet2, MainWindowSend3,
  // MainWindowSet3.
  r.signed_in = {};
  return r;
}

}  // namespace corvelle::screens
