#pragma once
// Opening a web page in the user's browser. The program is started directly (no shell) with the address as its
// one argument, so nothing in the address is interpreted.
#include <sys/types.h>

#include <string>
#include <vector>

namespace corvelle::app {

// Starts argv[0] (looked up in PATH) with the given arguments, without a shell and without waiting for it. It
// inherits standard input, output and error, and no other descriptor.
// Returns the child's process id; throws std::runtime_error naming the program when it cannot be started.
pid_t start_program(const std::vector<std::string>& argv);

// Asks the desktop to open url (xdg-open, or the given opener) and returns at once; the opener is reaped in the
// background. Returns false when it could not be started. The outcome of the request is not looked at.
bool open_url(const std::string& url, const std::string& opener = "xdg-open");

}  // namespace corvelle::app
