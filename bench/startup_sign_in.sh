#!/usr/bin/env bash
# Run by startup.sh through startup_probe --then, while the wallet shows its sign-in screen: signs in as
# BENCH_USER and returns once the screen after it has been drawn and has stopped changing.
# Exit status 0 when signed in, 3 when the sign-in screen stayed (no wallet opened), 1 on other failures.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=../tests/e2e/lib/desktop.sh
. "$root/tests/e2e/lib/desktop.sh"
win=$PROBE_WINDOW

# The shipped program answers no send, so the screen on top is told by its pixels: the window's left part,
# which the sign-in screen fills with decoration only (away from the form, its clicks and tooltips) and the
# signed-in screens with their menu.
left_part() { import -window "$win" -crop 300x720+0+0 +repage rgb:- | md5sum; }
sign_in_look=$(left_part)

click 540 335
type_text "$BENCH_USER"
click 500 434
type_text "$BENCH_PASSWORD"
click 540 533
signed_in() { local now; now=$(left_part) && [ "$now" != "$sign_in_look" ]; }
wait_for signed_in || exit 3

# Settled: two seconds without a change of the picture (balances and prices may arrive after the first drawing).
picture() { import -window "$win" rgb:- | md5sum; }
last=$(picture)
since=$SECONDS
while [ $((SECONDS - since)) -lt 2 ]; do
  [ "$SECONDS" -lt 90 ] || exit 1
  sleep 0.25
  now=$(picture)
  if [ "$now" != "$last" ]; then
    last=$now
    since=$SECONDS
  fi
done
