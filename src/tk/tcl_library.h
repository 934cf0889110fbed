#pragma once
// Process-wide Tcl set-up that must happen once before any Tcl value or interpreter exists.
typedef struct Tcl_Encoding_* Tcl_Encoding;

namespace corvelle::tk {

// Finds the Tcl library and its encodings (Tcl_FindExecutable); safe to call any number of times.
void ensure_tcl_library();
// The "utf-8" encoding, loaded once and kept for the life of the process.
Tcl_Encoding utf8_encoding();

}  // namespace corvelle::tk
