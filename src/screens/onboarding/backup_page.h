#pragma once
// The backup acknowledgement, a tick box made of two pages: the box unticked with Continue disabled, and the
// box ticked with Continue enabled. A click on the box raises the other page.
#include "screens/screen.h"

namespace corvelle::screens {

struct BackupPage {
  double title_x;
  const char* tick_key;      // the page the tick box raises
  const char* continue_key;  // where Continue leads; nullptr: Continue is disabled for good
};

void backup_page(Screen& s, const BackupPage& page);

}  // namespace corvelle::screens
