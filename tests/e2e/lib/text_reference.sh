# shellcheck shell=bash
# Reading a line of text off the screen: the window's pixels against the same text drawn by Tk in the same face.
# Needs DISPLAY, wish, xdotool and ImageMagick.

# Draws TEXT like a canvas text of the program (anchor nw at the top-left corner of a WxH area) and saves that
# area as a PNG. It is drawn in a window of its own at the bottom left of the screen, below a 1080x720 window at
# the top left; the window is gone when this returns.
# Arguments: OUT TEXT FAMILY PIXELS FILL BACKGROUND WxH
text_reference() {
  local out=$1 text=$2 family=$3 pixels=$4 fill=$5 background=$6 size=$7 width height screen_h y pid line
  width=${size%x*}
  height=${size#*x}
  screen_h=$(xdotool getdisplaygeometry | awk '{print $2}')
  y=$((screen_h - height))
  coproc TEXT_REFERENCE { exec wish "$(dirname "${BASH_SOURCE[0]}")/text_reference.tcl" "$text" "$family" \
    "$pixels" "$fill" "$background" "$width" "$height" 0 "$y"; }
  pid=$TEXT_REFERENCE_PID
  line=
  read -r -t 30 line <&"${TEXT_REFERENCE[0]}" || true
  if [ "$line" = ready ]; then
    import -window root -crop "${width}x${height}+0+$y" +repage "$out"
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ "$line" = ready ] || { echo "the reference text was not drawn" >&2; return 1; }
}

# How many pixels of the window's area WxH+X+Y differ from the picture (colours within 10% count as equal: only
# another shape or another colour counts).
region_difference() {
  local win=$1 geometry=$2 reference=$3
  # compare writes its count to standard error: that is the answer, its standard output is not.
  # shellcheck disable=SC2069
  import -window "$win" -crop "$geometry" +repage png:- |
    compare -metric AE -fuzz 10% png:- "$reference" null: 2>&1 >/dev/null || true
}

# Succeeds when no pixel of the area differs from the picture.
region_shows() {
  [ "$(region_difference "$@")" = 0 ]
}
