#!/usr/bin/env bash
# The shipped program (build/src/corvelle) runs no Tcl that another client of its X display sends it through
# Tk's send, while the tests' build (build/tests/e2e/corvelle_e2e, which the other scripts read through send)
# does. On an X server of its own, another Tk interpreter (tclsh with Tk) tries, for each build:
#   1. the usual way: `winfo interps` lists the application and `send corvelle ...` runs a script in it;
#   2. past the display's list of applications: an entry naming "corvelle" at the program's own communication
#      window (the unmapped top-level window Tk reads sends from) is written into the list by hand, then the
#      send is tried again.
# The script sent renames the window; the shipped program must refuse both tries and keep its title.
set -euo pipefail

lib=$(cd "$(dirname "$0")/lib" && pwd)
# shellcheck source=lib/desktop.sh
. "$lib/desktop.sh"

fail() {
  echo "FAIL: $*" >&2
  e2e_report_failure no_send
  exit 1
}

start_xvfb
data=$work/data
mkdir -p "$data"

start() {  # start PROGRAM: runs it and waits for its window
  (cd "$data" && CORVELLE_SETTINGS="$devnet/settings.json" exec "$1") >"$work/out.${1##*/}" 2>"$work/err.${1##*/}" &
  app_pid=$!
  find_window || fail "no window of $1"
}
stop() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=
  wait_for eval '! xwininfo -id "$win"' || fail "the window outlived its program"
}

# Another Tk interpreter on the display sends a script that renames the window; prints what became of it:
# "answered" or "refused: <Tk's message>".
try_send() {
  tclsh /dev/stdin <<'TCL' 2>&1
package require Tk
wm withdraw .
if {[catch {send corvelle {wm title . taken; return done}} answer]} {
  puts "refused: $answer"
} else {
  puts "answered"
}
exit
TCL
}
# The application names the display lists, one a line (only what the other interpreter sees).
listed() {
  tclsh /dev/stdin <<'TCL'
package require Tk
wm withdraw .
foreach name [winfo interps] { puts $name }
exit
TCL
}
title() { xdotool getwindowname "$win"; }

# The communication window of the one Tk program on the display: an unmapped top-level window carrying Tk's
# TK_APPLICATION property (the names it answers for, empty when it answers none).
comm_window() {
  local w found=
  for w in $(xwininfo -root -children | awk '$1 ~ /^0x/ {print $1}'); do
    if xprop -id "$w" TK_APPLICATION 2>/dev/null | grep '^TK_APPLICATION(STRING)' >/dev/null; then
      [ -z "$found" ] || { echo "more than one Tk program on the display" >&2; return 1; }
      found=$w
    fi
  done
  [ -n "$found" ] && echo "$found"
}
# Writes the display's list of applications by hand: "corvelle" at the given window.
forge_entry() { xprop -root -f InterpRegistry 8s -set InterpRegistry "$1 corvelle"; }

# --- the tests' build answers: the probes work ------------------------------------------------------------

# The list written by hand (its one entry in place of Tk's own) is the one send goes by.
start "$program"
wait_for eval 'listed | grep -x corvelle >/dev/null' || fail "the tests' build is not listed: $(listed | tr '\n' '|')"
comm=$(comm_window) || fail "found no communication window of the tests' build"
forge_entry "$comm"
answer=$(try_send)
[ "$answer" = answered ] || fail "the tests' build did not answer: $answer"
[ "$(title)" = taken ] || fail "the tests' build answered but kept its title"
stop

# --- the shipped program answers no send ----------------------------------------------------------------

start "$shipped_program"
[ "$(title)" = Corvelle ] || fail "the shipped program's window is titled $(title)"
listed | grep '^corvelle' >/dev/null && fail "the shipped program is listed on the display: $(listed | tr '\n' '|')"
answer=$(try_send)
[ "$answer" = 'refused: no application named "corvelle"' ] || fail "a send to the shipped program: $answer"

comm=$(comm_window) || fail "found no communication window of the shipped program"
forge_entry "$comm"
answer=$(try_send)
case $answer in
  'refused: no application named'*) fail "the entry written by hand was not read: $answer" ;;
  refused:*) ;;
  *) fail "a send past the list, at window $comm: $answer" ;;
esac
[ "$(title)" = Corvelle ] || fail "a send renamed the shipped program's window to $(title)"
kill -0 "$app_pid" 2>/dev/null || fail "the shipped program ended under the sends"
echo "the shipped program refused both sends (${answer#refused: }); the tests' build answered"
stop
