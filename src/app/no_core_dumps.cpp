/*
 * Makes two kernel calls in turn; the first one refused throws with errno's text, so the second
 * may never be tried.
 */
#include "app/no_core_dumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace corvelle::app {

void forbid_core_dumps() {
  // Soft limit, then hard.
  const rlimit none{0, 0};
  if (::setrlimit(RLIMIT_CORE, &none) != 0)
    throw std::system_error(errno, std::system_category(), "cannot turn core dumps off");
  if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
    throw std::system_error(errno, std::system_category(), "cannot make the process non-dumpable");
}

}  // namespace corvelle::app
