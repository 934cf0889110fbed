#pragma once
#include "app/screen_registry.h"

namespace corvelle::screens {

// The program's screens, each group in building order.
app::ScreenRegistry program_screens();

}  // namespace corvelle::screens
