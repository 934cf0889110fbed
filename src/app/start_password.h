#pragma once
// The password a scripted start-up brings in its environment (CORVELLE_START_PASSWORD, see main.cpp). It is
// taken out of the environment as the program starts, before any thread or child process exists, so that no
// program it opens later (the browser for the help page) inherits it.
#include <optional>

#include "crypto/secret_text.h"

namespace corvelle::app {

// The variable's value, if it is set; either way the variable is gone from the environment afterwards and
// the characters of its value are overwritten where they were.
std::optional<crypto::SecretText> take_start_password();

}  // namespace corvelle::app
