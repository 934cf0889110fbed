# Helpers for whole-program tests: a private X server, waiting on conditions, input with xdotool, and reading
# what the screen shows (the window tree and pixels). Source it from bash; nothing here knows Corvelle's screens.
#
# Coordinates are pixels relative to the given window. There is no window manager: a top-level window is mapped
# where it asks to be and takes the keyboard focus under the pointer.

# Seconds a single wait may take before it counts as a failure.
XDO_TIMEOUT=${XDO_TIMEOUT:-20}

# Starts an Xvfb of our own and exports DISPLAY. Windows of tests running beside us cannot lie over ours and
# take our clicks. The server picks a free display number itself (-displayfd), so parallel runs never collide.
# Arguments: a folder for its log.
xdo_start_xvfb() {
  local dir=$1 fifo number
  fifo=$dir/xvfb.displayfd
  rm -f "$fifo"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$fifo" >"$dir/xvfb.log" 2>&1 &
  XDO_XVFB_PID=$!
  # The server writes its number once it accepts connections; the read ends if it dies first.
  read -r -t "$XDO_TIMEOUT" number <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$number" ]; then
    echo "Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=":$number"
}

xdo_stop_xvfb() {
  if [ -n "${XDO_XVFB_PID:-}" ]; then
    kill "$XDO_XVFB_PID" 2>/dev/null || true
    wait "$XDO_XVFB_PID" 2>/dev/null || true
    XDO_XVFB_PID=
  fi
}

# Runs a command until it succeeds, every 50 ms, for at most XDO_TIMEOUT seconds (or $XDO_WAIT_SECONDS when
# set for one call). Its output of the successful run is passed on. Fails with the last attempt's status, or at
# once when the process XDO_WATCH_PID (if set) has ended: a program that died will not show what is awaited.
xdo_wait_for() {
  local deadline=$((SECONDS + ${XDO_WAIT_SECONDS:-$XDO_TIMEOUT})) out status
  while true; do
    out=$("$@" 2>/dev/null) && status=0 || status=$?
    if [ "$status" -eq 0 ]; then
      [ -z "$out" ] || printf '%s\n' "$out"
      return 0
    fi
    if [ -n "${XDO_WATCH_PID:-}" ] && ! xdo_running "$XDO_WATCH_PID"; then
      echo "process $XDO_WATCH_PID ended while waiting for: $*" >&2
      return "$status"
    fi
    [ "$SECONDS" -lt "$deadline" ] || return "$status"
    sleep 0.05
  done
}

# Succeeds while the process runs (a child that ended but was not waited for yet counts as ended).
xdo_running() {
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

# The id of the first viewable top-level window whose name matches the regular expression, once it is mapped.
xdo_wait_window() {
  local ids
  ids=$(xdo_wait_for xdotool search --onlyvisible --name "$1") || return 1
  printf '%s\n' "${ids%%$'\n'*}"
}

# Moves the pointer to (x, y) of the window and clicks the first button there.
xdo_click() {
  local win=$1 x=$2 y=$3
  xdotool mousemove --window "$win" "$x" "$y"
  xdo_wait_for xdo_pointer_is "$win" "$x" "$y" >/dev/null || { echo "the pointer did not reach ($x, $y)" >&2; return 1; }
  xdotool click 1
}

# Succeeds when the pointer stands at (x, y) of the window.
xdo_pointer_is() {
  local win=$1 x=$2 y=$3 X Y WINDOW SCREEN wx wy
  eval "$(xdotool getmouselocation --shell)"
  read -r wx wy < <(xdo_window_origin "$win")
  [ "$X" -eq $((wx + x)) ] && [ "$Y" -eq $((wy + y)) ]
}

# The window's top-left corner in screen pixels, as "x y".
xdo_window_origin() {
  xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x = $NF} /Absolute upper-left Y:/ {y = $NF} END {print x, y}'
}

# Types text into whatever has the keyboard focus, as key presses of the X test extension. The text goes
# through a pipe, not the command line, where other processes could read a password.
xdo_type() {
  printf '%s' "$1" | xdotool type --delay 5 --file -
}

# Presses keys by their keysym names (Tab, BackSpace, ctrl+a ...).
xdo_key() {
  xdotool key --delay 5 -- "$@"
}

xdo_window_gone() {
  ! xwininfo -id "$1" >/dev/null 2>&1
}

xdo_viewable() {
  xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}

# The children of a window, topmost first, as lines "id geometry" (geometry WxH+X+Y relative to the window).
xdo_children() {
  xwininfo -children -id "$1" | awk '$1 ~ /^0x/ {print $1, $(NF-1)}'
}

# The window that shows at the given depth below a window: from the window down, the topmost viewable child at
# each level. With toolkits that stack whole pages as sibling windows and raise the one to show, this is the id
# of the page on view.
xdo_visible_node() {
  local node=$1 depth=$2 child found
  while [ "$depth" -gt 0 ]; do
    found=
    while read -r child _; do
      if xdo_viewable "$child"; then
        found=$child
        break
      fi
    done < <(xdo_children "$node")
    [ -n "$found" ] || return 1
    node=$found
    depth=$((depth - 1))
  done
  printf '%s\n' "$node"
}

# The geometries (WxH+X+Y, relative to each one's parent) of every viewable window below a window, one a line:
# a fingerprint of a page built from its entries, buttons and other widgets.
xdo_layout() {
  local id geometry
  xwininfo -tree -id "$1" | awk '$1 ~ /^0x/ {print $1, $(NF-1)}' | while read -r id geometry; do
    if xdo_viewable "$id"; then printf '%s\n' "$geometry"; fi
  done
}

# Succeeds when a window of exactly this geometry is viewable below the window.
xdo_layout_has() {
  local layout
  layout=$(xdo_layout "$1") || return 1
  grep -qxF -- "$2" <<<"$layout"
}

# Mean brightness (0 to 1) of a rectangle WxH+X+Y of the window as drawn on the screen.
xdo_region_mean() {
  import -window "$1" -crop "$2" +repage -format '%[fx:mean]' info:
}

# Saves the window (or the whole screen with "root") as a PNG.
xdo_screenshot() {
  import -window "$1" "$2"
}
