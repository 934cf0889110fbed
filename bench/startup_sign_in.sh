#!/usr/bin/env bash
# Run by startup.sh through startup_probe --then, while the wallet shows its sign-in screen: signs in as
# BENCH_USER and returns once the screen after it has been drawn and has stopped changing.
# Exit status 0 when signed in, 3 when the sign-in screen stayed (no wallet opened), 1 on other failures.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=../tests/e2e/lib/desktop.sh
. "$root/tests/e2e/lib/desktop.sh"
win=$PROBE_WINDOW

click 540 335
type_text "$BENCH_USER"
click 500 434
type_text "$BENCH_PASSWORD"
click 540 533
# The sign-in screen draws from build1_frame9; the program answers peek once the wallet entry has returned.
signed_in() { local folder; folder=$(peek folder) && [ -n "$folder" ] && [ "$folder" != build1_frame9 ]; }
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
