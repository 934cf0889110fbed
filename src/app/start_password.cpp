#include "app/start_password.h"

#include <cstdlib>
#include <cstring>

namespace corvelle::app {

namespace {
constexpr const char* kVariable = "CORVELLE_START_PASSWORD";
}  // namespace

std::optional<crypto::SecretText> take_start_password() {
  char* value = std::getenv(kVariable);
  if (!value) return std::nullopt;
  crypto::SecretText password(value);
  ::unsetenv(kVariable);
  // unsetenv only drops the entry from the list: its text stays where it was (for the environment the
  // program was started with, the block that /proc/<pid>/environ shows), so it is overwritten here.
  crypto::wipe(std::span(reinterpret_cast<std::uint8_t*>(value), std::strlen(value)));
  return password;
}

}  // namespace corvelle::app
