# The desktop side of the end-to-end scripts, sourced by each: the run's devnet and program, an X server of the
# script's own (so that no other test's window takes its clicks), the program's window, clicks and typing
# through xdotool, and reading what the window shows through peek.tcl.
#
# Sourcing it reads the devnet's variables (devnet.sh), sets `devnet`, `program` and `work` (a temporary folder)
# and installs e2e_cleanup as the EXIT trap: it ends the program and the X server and removes `work`. The
# sourcing script defines `fail MESSAGE`, which reports and exits, and keeps the program's process id in
# `app_pid`.
#
# `program` is the tests' build of the wallet, build/tests/e2e/corvelle_e2e: the program's own sources, plus
# an answer to Tk's send for peek.tcl. The shipped build/src/corvelle answers no send (no_send.sh); a script
# that runs it reads the window by its pixels. A script that names `program` before sourcing keeps its own
# (bench/startup.sh times the shipped program).

: "${CORVELLE_SOURCE_DIR:?}" "${CORVELLE_BINARY_DIR:?}" "${CORVELLE_TESTENV_DIR:?}"
devnet=$CORVELLE_TESTENV_DIR/devnet
shipped_program=$CORVELLE_BINARY_DIR/src/corvelle
program=${program:-$CORVELLE_BINARY_DIR/tests/e2e/corvelle_e2e}
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
# shellcheck disable=SC1091
. "$devnet/devnet.sh"
work=$(mktemp -d)
e2e_lib=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
app_pid=
xvfb_pid=
win=

e2e_cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap e2e_cleanup EXIT

# What a failing script leaves for its reader on standard error: a picture of the whole screen, saved as
# $CORVELLE_TESTENV_DIR/NAME-failure.png, and the program's output files ($work/out.*, $work/err.*).
e2e_report_failure() {
  local shot=$CORVELLE_TESTENV_DIR/$1-failure.png f
  if [ -n "${DISPLAY:-}" ] && import -window root "$shot" 2>/dev/null; then
    echo "  the screen is in $shot" >&2
  fi
  for f in "$work"/out.* "$work"/err.*; do
    [ -s "$f" ] && { echo "  ${f##*/}:"; sed 's/^/    /' "$f"; } >&2
  done
  return 0
}

# Runs a command until it succeeds, for at most 30 s.
wait_for() {
  local deadline=$((SECONDS + 30))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# Starts the X server on a display number it picks itself and exports DISPLAY.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  wait_for test -s "$work/displayfd" || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$work/displayfd")"
}

# Starts the program in the data folder $1 with the settings file $2 and the timers $3 (CORVELLE_TIMINGS), its
# output in $work/out.N and err.N (N counts the runs), and waits until its window shows and answers.
run=0
start_app() {
  run=$((run + 1))
  (cd "$1" && CORVELLE_SETTINGS="$2" CORVELLE_TIMINGS="$3" exec "$program") >"$work/out.$run" 2>"$work/err.$run" &
  app_pid=$!
  find_window || fail "no window (run $run)"
  wait_for peek all-texts || fail "the program does not answer (run $run)"
}

# Sets `win` to the program's window once it shows; fails when it does not within 30 s. Each look is a search
# of its own with a time limit: one `search --sync` for the whole wait once missed a window that showed (under
# a loaded parallel test run) and used up the 30 s.
look_for_window() {
  win=$(timeout 5 xdotool search --onlyvisible --name '^Corvelle$' 2>/dev/null | head -n1) && [ -n "$win" ]
}
find_window() { wait_for look_for_window; }

# One xdotool call: the move and the click go out on one connection, so the server takes them in that order.
# (--sync would stall for 15 s whenever the pointer already stands at the place, as for a second Next.)
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; }
# The text goes through a pipe, not xdotool's command line, where any process could read a typed password.
type_text() { printf '%s' "$1" | xdotool type --delay 5 --file -; }

# What the window of the tests' build shows (see peek.tcl for the requests). The listings are read whole before
# matching: with pipefail, a grep -q that leaves early would fail a text it found.
peek() { tclsh "$e2e_lib/peek.tcl" "$@"; }
shows() { peek texts | grep -xF -- "$1" >/dev/null; }     # a text of the screen on top
exists() { peek all-texts | grep -xF -- "$1" >/dev/null; }  # a text of any live screen
on_top() { [ "$(peek folder)" = "$1" ]; }                   # the screen on top draws from this artwork folder

# Waits for the screen of an artwork folder, or for a text of the screen on top; fails the script otherwise.
wait_folder() {
  wait_for on_top "$1" && return 0
  fail "waited for the screen of $1; on top: $(peek folder 2>/dev/null || echo nothing)"
}
wait_text() {
  wait_for shows "$1" && return 0
  echo "texts on top:" >&2; peek texts >&2 || true
  fail "waited for the text \"$1\""
}

# The sign-in screen: user name, password, Sign in.
sign_in() {
  click 540 333
  type_text "$1"
  click 500 434
  type_text "$2"
  click 540 533
}
