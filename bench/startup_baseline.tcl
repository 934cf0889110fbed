# The start-up benchmark's bare Tk program: the same window as the wallet's (title, size, colour, not
# resizable), one canvas, and every PNG file the wallet loads at start-up, read into photo images and drawn.
# No engine, no screens, no fonts: what start-up costs with Tk and the artwork alone.
#
#   wish startup_baseline.tcl LIST      # LIST: a file with one PNG path a line (empty: Tk alone)
wm withdraw .
wm title . Corvelle
wm geometry . 1080x720
wm resizable . 0 0
. configure -background #0C0C0C
canvas .c -bg #0C0C0C -width 1080 -height 720 -bd 0 -highlightthickness 0
pack .c
set list [open [lindex $argv 0]]
set x 0
foreach path [split [string trim [read $list]] \n] {
  if {$path eq ""} continue
  set image [image create photo -file $path]
  # Side by side in a band across the window, so every picture is drawn at least in part.
  .c create image $x 0 -anchor nw -image $image
  set x [expr {($x + 6) % 1080}]
}
close $list
wm deiconify .
