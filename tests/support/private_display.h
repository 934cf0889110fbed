#pragma once
// An X server of this test process's own. GUI tests run in parallel; on a shared display one test's windows
// can take another's focus or lie under its pointer, so each process gets a private Xvfb.

namespace corvelle::test {

// Starts the process's Xvfb on first use (a free display number chosen by the server itself) and points
// DISPLAY at it; the server is stopped when the process exits. Throws when the server cannot start.
void use_private_display();

}  // namespace corvelle::test
