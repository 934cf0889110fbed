#pragma once
// The process holds the store's key and the decrypted store: a crash must not write them to disk, and no other
// process of the same user may read its memory through /proc or attach to it.

namespace corvelle::app {

// Sets the core file limit to zero (soft and hard, so no child or later call raises it again) and makes the
// process non-dumpable. Throws std::runtime_error when either is refused.
void forbid_core_dumps();

}  // namespace corvelle::app
