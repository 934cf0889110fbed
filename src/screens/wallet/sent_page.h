#pragma once
// The two sent pages: the signed-in frame, a content panel with a confirmation drawn in three images, the send
// tabs and a link to the dashboard. They show nothing of the transfer and hold no state; the tab of the form
// that was just used is inert, so each page leads on to the other form.
#include "screens/screen.h"

namespace corvelle::screens {

enum class SentForm { ether, token };

// Builds the page on the canvas of `s`.
void build_sent_page(Screen& s, SentForm form);

}  // namespace corvelle::screens
