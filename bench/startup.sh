#!/usr/bin/env bash
# Start-up benchmark: exec to the sign-in screen shown, for the wallet, for a bare Tk program that loads the
# onboarding screens' PNG files and for a bare Tk program with no pictures; the wallet's peak memory at the
# sign-in screen, 5 s after its start and after signing in.
#
#   bench/startup.sh [-n RUNS] [-b BUILD] [-d DEVNET_DIR] [-w PROGRAM] [-S]
#
# RUNS (default 10) timed starts of each program, taken in turns; BUILD the build folder (default build/);
# DEVNET_DIR a running devnet to use (default: a private one started and stopped here); PROGRAM another wallet
# program to time instead of BUILD's (an older build, for figures side by side); -S: no signed-in run (for a
# program whose pictures stay empty, which the sign-in script cannot follow). Everything runs on a private
# Xvfb. See bench/README.md for what the figures mean.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=10
build=$root/build
devnet=
program=
sign_in=yes
while getopts "n:b:d:w:S" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    b) build=$(realpath "$OPTARG") ;;
    d) devnet=$(realpath "$OPTARG") ;;
    w) program=$(realpath "$OPTARG") ;;
    S) sign_in= ;;
    *) sed -n '2,12p' "$0" >&2; exit 2 ;;
  esac
done
program=${program:-$build/src/corvelle}
probe=$build/bench/startup_probe
for f in "$program" "$probe"; do
  [ -x "$f" ] || { echo "no $f: build first (cmake --build $build)" >&2; exit 1; }
done
for tool in Xvfb wish xdotool import python3; do
  command -v "$tool" >/dev/null || { echo "no $tool: run scripts/setup" >&2; exit 1; }
done

work=$(mktemp -d)
own_devnet=
xvfb_pid=
cleanup() {
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  [ -z "$own_devnet" ] || "$root/tools/devnet/stop" "$own_devnet" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "startup: $*" >&2
  exit 1
}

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

# A private X server on a display number it picks itself; no window manager.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -s "$work/displayfd" ] && break; sleep 0.1; done
[ -s "$work/displayfd" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/displayfd")"
xdotool mousemove 1279 799   # off the window: no hover, no tooltip, no focus

# The wallet reads its data files from the working directory: every program below starts in the data folder.
cd "$data"
# The programs' own output (the wallet prints the start-up prices) goes to a log, shown if a run fails.
log=$work/programs.log
measure() { "$probe" "$@" 2>>"$log"; }

# The bare program loads the pictures the onboarding screens show when they are built (a fixed list, so that
# its row does not move with the wallet's own loading).
images=$work/images.txt
sed "s|^|$root/assets/|" "$root/bench/startup_images.txt" >"$images"
baseline=(wish "$root/bench/startup_baseline.tcl" "$images")
# The same program with no pictures: what Tk's own start costs.
: >"$work/no-images.txt"
tk_only=(wish "$root/bench/startup_baseline.tcl" "$work/no-images.txt")
# Each program's finished picture, taken once before the timed runs: unchanged for a second, and not before 5 s
# after its start (a loaded machine can show the mapped window blank for longer than a second).
measure --capture "$work/wallet.raw" --after 5000 -- "$program" >/dev/null ||
  { echo "the wallet's sign-in screen did not settle; its output:" >&2; tail "$log" >&2; exit 1; }
for kind in baseline tk_only; do
  declare -n command=$kind
  measure --capture "$work/$kind.raw" --after 5000 -- "${command[@]}" >/dev/null ||
    { echo "the bare Tk program's window did not settle:" >&2; tail "$log" >&2; exit 1; }
done

echo "start-up: $runs runs each, $(wc -l <"$images") PNG files for the bare program, $(nproc) processors," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"
results=$work/results.txt
: >"$results"
for i in $(seq 1 "$runs"); do
  # The wallet stays up 5 s from its exec: what it holds once every onboarding picture has come in.
  echo "wallet $(measure --reference "$work/wallet.raw" --hold 5000 -- "$program")" >>"$results"
  echo "baseline $(measure --reference "$work/baseline.raw" -- "${baseline[@]}")" >>"$results"
  echo "tk_only $(measure --reference "$work/tk_only.raw" -- "${tk_only[@]}")" >>"$results"
done
# Signing in: the funded account's wallet entry, then the picture settles.
if [ -n "$sign_in" ]; then
  echo "signed_in $(measure --reference "$work/wallet.raw" --timeout 120 --then "$root/bench/startup_sign_in.sh" \
    -- "$program")" >>"$results"
fi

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
    return "%.1f (%.1f-%.1f)" % (statistics.median(v), v[0], v[-1]) if v else "-"

print("median (lowest-highest) of the runs that showed their picture")
print("%-10s %-26s %-26s %-22s %s" % ("", "exec to window mapped ms", "exec to sign-in drawn ms",
                                       "peak RSS drawn MiB", "peak RSS 5 s MiB"))
for kind in ("wallet", "baseline", "tk_only"):
    failed = sum(1 for r in rows[kind] if r["shown_ms"] < 0)
    if failed == len(rows[kind]):
        sys.exit("%s: no run showed its picture (see the programs' output above)" % kind)
    print("%-10s %-26s %-26s %-22s %s%s" % (
        kind, figure(kind, "map_ms"), figure(kind, "shown_ms"), figure(kind, "hwm_kb", 1024),
        figure(kind, "hold_hwm_kb", 1024), "   (%d runs never showed it)" % failed if failed else ""))
w = statistics.median(values("wallet", "shown_ms"))
b = statistics.median(values("baseline", "shown_ms"))
t = statistics.median(values("tk_only", "shown_ms"))
print("wallet / tk_only (medians, drawn): %.2f   wallet / baseline: %.2f" % (w / t, w / b))
s = rows.get("signed_in", [None])[0]
if s is None:
    print("peak RSS after signing in: not measured (-S)")
elif s.get("then_status") == 0:
    print("peak RSS after signing in (dashboard drawn and settled): %.1f MiB" % (s["then_hwm_kb"] / 1024))
elif s.get("then_status") == 3:
    sys.exit("peak RSS after signing in: not measured, the sign-in screen stayed (no wallet opened)")
else:
    sys.exit("peak RSS after signing in: not measured (sign-in run: %s)" % s)
PY
