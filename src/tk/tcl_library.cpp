/*
 * Runs process-wide Tcl set-up once, before the shared encoding is looked up.
 */
#include "tk/tcl_library.h"

#include <tcl.h>

#include <mutex>
#include <stdexcept>

namespace corvelle::tk {

void ensure_tcl_library() {
  static std::once_flag once;
  std::call_once(once, [] { Tcl_FindExecutable("/proc/self/exe"); });
}

Tcl_Encoding utf8_encoding() {
  // A throw here leaves enc uninitialised, so the next call tries again.
  static Tcl_Encoding enc = [] {
    ensure_tcl_library();
    Tcl_Encoding e = Tcl_GetEncoding(nullptr, "utf-8");
    if (!e) throw std::runtime_error("Tcl has no utf-8 encoding");
    return e;
  }();
  return enc;
}

}  // namespace corvelle::tk
