// Linked into test programs and benchmarks of the window only (never into the program): they run from the
// build tree, with no assets/ beside them, and draw from the checkout's artwork instead.
#include "screens/screen.h"

namespace {

const bool registered = [] {
  corvelle::screens::use_checkout_artwork(CORVELLE_CHECKOUT_DIR);
  return true;
}();

}  // namespace
