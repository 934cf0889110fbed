// Preloaded into the wallet by the start-up benchmark's floor run (bench/README.md, build/bench/
// corvelle_no_photo_pixels): Tk's photos never receive a size or pixels. The pictures are still decoded, and
// every photo and canvas item is still made, but nothing is copied into Tk, converted for the X server or drawn:
// the run shows what the rest of the start-up costs, as if the artwork were free.
#include <tcl.h>
#include <tk.h>

extern "C" {

int Tk_PhotoSetSize(Tcl_Interp*, Tk_PhotoHandle, int, int) { return TCL_OK; }

int Tk_PhotoPutBlock(Tcl_Interp*, Tk_PhotoHandle, Tk_PhotoImageBlock*, int, int, int, int, int) { return TCL_OK; }

}  // extern "C"
