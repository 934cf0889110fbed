#!/usr/bin/env bash
# Run by startup.sh through startup_probe --then, while the wallet shows its sign-in screen: signs in as
# BENCH_USER and returns once the screen after it has been drawn and has stopped changing.
# Exit status 0 when signed in, 3 when the sign-in screen stayed (no wallet opened), 1 on other failures.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/tests/e2e/lib/xdo.sh"
win=$PROBE_WINDOW
XDO_WATCH_PID=$PROBE_PID

sign_in=$(xdo_visible_node "$win" 3)
xdo_click "$win" 540 335 && xdo_type "$BENCH_USER"
xdo_click "$win" 500 434 && xdo_type "$BENCH_PASSWORD"
xdo_click "$win" 540 533
left_sign_in() { [ "$(xdo_visible_node "$win" 3)" != "$sign_in" ]; }
XDO_WAIT_SECONDS=30 xdo_wait_for left_sign_in || exit 3

# Settled: two seconds without a change of the picture (balances and prices arrive after the first drawing).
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
