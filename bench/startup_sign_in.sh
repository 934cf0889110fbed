#!/usr/bin/env bash
# Run by startup.sh through startup_probe --then, while the wallet shows its finished sign-in screen: signs in as
# BENCH_USER and returns once the screen after it has been drawn and has stopped changing.
# Exit status 0 when signed in, 3 when the sign-in screen stayed (no wallet opened), 1 on other failures.
#
# It reads nothing but the window's pixels: the sign-in screen's left backdrop (x 0-299) changes only when
# another screen is raised (a refused sign-in changes the form in the middle), and a screen that has been drawn
# has more than a handful of colours (a window not yet drawn has one).
set -euo pipefail
win=$PROBE_WINDOW

# One xdotool call per click: the move and the click go out on one connection, in that order.
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; }
# The text goes through a pipe, not xdotool's command line.
type_text() { printf '%s' "$1" | xdotool type --delay 5 --file -; }
picture() { import -window "$win" rgb:- | md5sum; }
left_strip() { import -window "$win" -crop 300x720+0+0 +repage rgb:- | md5sum; }
colours() { import -window "$win" -format '%k' info:; }

sign_in_strip=$(left_strip)
click 540 335
type_text "$BENCH_USER"
click 500 434
type_text "$BENCH_PASSWORD"
click 540 533

start=$SECONDS
until [ "$(left_strip)" != "$sign_in_strip" ]; do
  [ $((SECONDS - start)) -lt 60 ] || exit 3
  sleep 0.1
done

# Settled: drawn, then two seconds without a change of the picture (balances and prices may arrive after the
# first drawing).
last=$(picture)
since=$SECONDS
while [ $((SECONDS - since)) -lt 2 ] || [ "$(colours)" -lt 16 ]; do
  [ $((SECONDS - start)) -lt 90 ] || exit 1
  sleep 0.25
  now=$(picture)
  if [ "$now" != "$last" ]; then
    last=$now
    since=$SECONDS
  fi
done
