# Draws one line of text the way a Corvelle screen draws a canvas text (anchor nw at the canvas's corner) in an
# undecorated window at a given place, then says "ready" and waits to be killed.
#
#   wish text_reference.tcl TEXT FAMILY PIXELS FILL BACKGROUND WIDTH HEIGHT X Y
#
# FAMILY is the family the screen asks for. The program answers an "SFProDisplay" family it cannot find with
# the first installed family of the list below; Tk asks for medium weight for any font that is not bold, which is
# the weight the program gives "SFProDisplay Medium" (the family of message lines). So a text in that family is
# drawn here by the same face, glyph for glyph; other weights would not be.
lassign $argv text family pixels fill background width height x y
if {[lsearch -exact [font families] $family] < 0} {
  foreach candidate {"SF Pro Display" "Inter Display" "Inter"} {
    if {[lsearch -exact [font families] $candidate] >= 0} {
      set family $candidate
      break
    }
  }
}
wm overrideredirect . 1
wm geometry . ${width}x${height}+${x}+${y}
canvas .c -bg $background -width $width -height $height -bd 0 -highlightthickness 0
place .c -x 0 -y 0
.c create text 0 0 -anchor nw -text $text -fill $fill -font [list $family -$pixels]
tkwait visibility .c
# update waits until the server has carried out every drawing request.
update
puts ready
flush stdout
