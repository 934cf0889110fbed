#!/usr/bin/env bash
# Start-up benchmark: exec to the sign-in screen shown, for the wallet and for a bare Tk program that loads the
# same PNG files; the wallet's peak memory at the sign-in screen and after signing in.
#
#   bench/startup.sh [-n RUNS] [-b BUILD] [-d DEVNET_DIR]
#
# RUNS (default 10) timed starts of each program, taken in turns; BUILD the build folder (default build/);
# DEVNET_DIR a running devnet to use (default: a private one started and stopped here). Everything runs on a
# private Xvfb. See bench/README.md for what the figures mean.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=10
build=$root/build
devnet=
while getopts "n:b:d:" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    b) build=$(realpath "$OPTARG") ;;
    d) devnet=$(realpath "$OPTARG") ;;
    *) sed -n '2,9p' "$0" >&2; exit 2 ;;
  esac
done
program=$build/src/corvelle
probe=$build/bench/startup_probe
for f in "$program" "$probe"; do
  [ -x "$f" ] || { echo "no $f: build first (cmake --build $build)" >&2; exit 1; }
done

work=$(mktemp -d)
fail() {
  echo "startup: $*" >&2
  exit 1
}
# shellcheck source=../tests/e2e/lib/desktop.sh
. "$root/tests/e2e/lib/desktop.sh"
own_devnet=
cleanup() {
  [ -z "$own_devnet" ] || "$root/tools/devnet/stop" "$own_devnet" >/dev/null 2>&1 || true
  e2e_cleanup
}
trap cleanup EXIT

if [ -z "$devnet" ]; then
  own_devnet=$work/devnet
  devnet=$own_devnet
  "$root/tools/devnet/start" "$devnet" >/dev/null
fi
[ -f "$devnet/devnet.sh" ] || fail "no running devnet in $devnet"
# shellcheck disable=SC1091
. "$devnet/devnet.sh"

# A data folder holding one profile: the devnet's funded account 0, signed in by the run after the timed ones.
data=$work/data
mkdir -p "$data"
export BENCH_USER=bench BENCH_PASSWORD=Bench-Startup-1
(umask 077 && python3 -c 'import json, os, sys; json.dump({"mnemonic": os.environ["TEST_MNEMONIC"],
  "private_key": os.environ["ACCOUNT_0_KEY"], "address": os.environ["ACCOUNT_0_ADDRESS"]}, open(sys.argv[1], "w"))' \
  "$work/wallet.json")
python3 "$root/tests/e2e/lib/store.py" "$data" "$BENCH_USER" "$BENCH_PASSWORD" "$work/wallet.json"
export CORVELLE_SETTINGS=$devnet/settings.json

start_xvfb
xdotool mousemove 1279 799   # off the window: no hover, no tooltip, no focus

# The wallet reads its data files from the working directory: every program below starts in the data folder.
cd "$data"
# The programs' own output (the wallet prints the start-up prices) goes to a log, shown if a run fails.
log=$work/programs.log
measure() { "$probe" "$@" 2>>"$log"; }

# The wallet's finished sign-in screen, and the PNG files it opened on the way (read off strace when it is
# installed; otherwise every picture of the onboarding screens' folders).
images=$work/images.txt
if command -v strace >/dev/null; then
  measure --capture "$work/wallet.raw" -- strace -f -qq -e trace=openat -e status=successful \
    -o "$work/openat.txt" "$program" >/dev/null || true
  grep -o '"[^"]*/assets/[^"]*\.png"' "$work/openat.txt" | tr -d '"' | awk '!seen[$0]++' >"$images"
else
  measure --capture "$work/wallet.raw" -- "$program" >/dev/null || true
  ls "$build"/src/assets/build*_frame*/*.png >"$images"
fi
[ -s "$work/wallet.raw" ] || { echo "the wallet's sign-in screen did not settle; its output:" >&2; tail "$log" >&2; exit 1; }
[ -s "$images" ] || { echo "found no PNG files the wallet loads" >&2; exit 1; }
baseline=(wish "$root/bench/startup_baseline.tcl" "$images")
# The same program with no pictures: what Tk's own start costs.
: >"$work/no-images.txt"
tk_only=(wish "$root/bench/startup_baseline.tcl" "$work/no-images.txt")
for kind in baseline tk_only; do
  declare -n command=$kind
  measure --capture "$work/$kind.raw" -- "${command[@]}" >/dev/null ||
    { echo "the bare Tk program's window did not settle:" >&2; tail "$log" >&2; exit 1; }
done

echo "start-up: $runs runs each, $(wc -l <"$images") PNG files, $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
results=$work/results.txt
for i in $(seq 1 "$runs"); do
  echo "wallet $(measure --reference "$work/wallet.raw" -- "$program")" >>"$results"
  echo "baseline $(measure --reference "$work/baseline.raw" -- "${baseline[@]}")" >>"$results"
  echo "tk_only $(measure --reference "$work/tk_only.raw" -- "${tk_only[@]}")" >>"$results"
done
# Signing in: the funded account's wallet entry, then the picture settles.
echo "signed_in $(measure --reference "$work/wallet.raw" --timeout 120 --then "$root/bench/startup_sign_in.sh" \
  -- "$program")" >>"$results"

/usr/bin/python3 - "$results" <<'PY'
import statistics
import sys

rows = {}
for line in open(sys.argv[1]):
    kind, *pairs = line.split()
    rows.setdefault(kind, []).append({k: float(v) for k, v in (p.split("=") for p in pairs)})

def values(kind, key):
    return sorted(r[key] for r in rows.get(kind, []) if r.get(key, -1) >= 0)

def figure(kind, key, scale=1.0):
    v = [x / scale for x in values(kind, key)]
    return "%.1f (%.1f-%.1f)" % (statistics.median(v), v[0], v[-1])

print("median (lowest-highest) of the runs that showed their picture")
print("%-10s %-26s %-26s %s" % ("", "exec to window mapped ms", "exec to sign-in drawn ms", "peak RSS MiB"))
for kind in ("wallet", "baseline", "tk_only"):
    failed = sum(1 for r in rows[kind] if r["shown_ms"] < 0)
    if failed == len(rows[kind]):
        sys.exit("%s: no run showed its picture (see the programs' output above)" % kind)
    print("%-10s %-26s %-26s %s%s" % (
        kind, figure(kind, "map_ms"), figure(kind, "shown_ms"), figure(kind, "hwm_kb", 1024),
        "   (%d runs never showed it)" % failed if failed else ""))
w, b = statistics.median(values("wallet", "shown_ms")), statistics.median(values("baseline", "shown_ms"))
print("wallet / baseline (medians, drawn): %.2f   difference %.1f ms" % (w / b, w - b))
s = rows["signed_in"][0]
if s.get("then_status") == 0:
    print("peak RSS after signing in (dashboard drawn and settled): %.1f MiB" % (s["then_hwm_kb"] / 1024))
elif s.get("then_status") == 3:
    print("peak RSS after signing in: not measured, the sign-in screen stayed (no signed-in screens in this build)")
else:
    print("peak RSS after signing in: not measured (sign-in run: %s)" % s)
PY
