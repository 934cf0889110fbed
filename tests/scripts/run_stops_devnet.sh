#!/usr/bin/env bash
# scripts/run stops the development network it started however it ends: the wallet's window closed, the wallet
# failing or crashing, Ctrl-C, TERM to the script alone or to its process group, a closed terminal (HUP). The
# stand-in network is a real process in a session of its own, as the real one's are (out of reach of Ctrl-C), so
# only the script's stop ends it. A stop that fails is told in one line on standard error and the script's status
# is not 0. Each way runs with a working stop and with a failing one; every process is checked gone afterwards.
set -euo pipefail
# shellcheck disable=SC1091
. "$(dirname "$0")/lib/checkout.sh"

# The stand-in network: start leaves a long-lived process in a new session and writes down its process id (in
# the network's folder for stop, and in $CHAINS for the test); stop ends it, or fails when STOP_FAILS is set.
cat >>"$tree/tools/devnet/start" <<'SH'
setsid sh -c 'echo $$ >>"$2" && echo $$ >"$1/chain.pid.new" && mv "$1/chain.pid.new" "$1/chain.pid" &&
  exec sleep 100000' chain "$1" "$CHAINS" </dev/null >/dev/null 2>&1 &
while [ ! -s "$1/chain.pid" ]; do sleep 0.05; done
SH
cat >"$tree/tools/devnet/stop" <<'SH'
#!/bin/sh
if [ -n "$STOP_FAILS" ]; then
  echo "stop: the network would not stop" >&2
  echo "stop: and says so at length" >&2
  exit 3
fi
[ -s "$1/chain.pid" ] || exit 0
pid=$(cat "$1/chain.pid")
kill -TERM "$pid" 2>/dev/null
while [ -e "/proc/$pid" ] && [ "$(sed 's/.*) //' "/proc/$pid/stat" | cut -c1)" != Z ]; do sleep 0.05; done
rm -f "$1/chain.pid"
SH
# The stand-in wallet writes down its process id, then ends as WALLET says: "close" (the window closed), "fail"
# (status 1), "crash" (killed by SIGSEGV), or "wait" (runs until a signal ends it).
cat >"$tree/build/src/corvelle" <<'SH'
#!/bin/sh
echo $$ >"$WALLET_PID.new" && mv "$WALLET_PID.new" "$WALLET_PID"
case $WALLET in
  close) exit 0 ;;
  fail) exit 1 ;;
  crash) ulimit -c 0; kill -SEGV $$ ;;
  *) exec sleep 100000 ;;
esac
SH

chains=$work/chains
: >"$chains"
# A process that still runs (a zombie, ended but not yet reaped by whoever adopted it, does not).
alive() {
  [ -e "/proc/$1" ] && [ "$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)" != Z ]
}
# Polls until COMMAND holds. The bound (two minutes) only ends a run that would otherwise hang.
wait_until() {
  local i
  for ((i = 0; i < 2400; i++)); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}
not_alive() { ! alive "$1"; }
wallet_started_or_script_ended() { [ -s "$work/wallet.pid" ] || not_alive "$script"; }
# Ends the network a case left behind (a failing stop leaves it running), so that the next case starts clean.
sweep() {
  local pid
  while read -r pid; do
    alive "$pid" && kill -KILL "$pid" 2>/dev/null || true
  done <"$chains"
}
trap 'sweep; rm -rf "$work"' EXIT

# How a run ends: the wallet ends itself (wallet=close|fail|crash), or while it waits a signal goes to the script
# alone (script=SIGNAL) or to its process group (group=SIGNAL: Ctrl-C, a closed terminal, a supervisor); and the
# status the script then ends with while its stop works.
cases=(
  "wallet=close 0"
  "wallet=fail 1"
  "wallet=crash 139"
  "group=INT 130"
  "group=HUP 129"
  "group=TERM 143"
  "script=TERM 143"
)

for stop in works fails; do
  stop_fails=
  [ "$stop" = works ] || stop_fails=1
  for entry in "${cases[@]}"; do
    way=${entry% *}
    expected=${entry#* }
    name="$way, the stop $stop"
    wallet=wait
    [ "${way%%=*}" != wallet ] || wallet=${way#*=}
    [ "$stop" = works ] || [ "$expected" != 0 ] || expected=1
    rm -f "$work/wallet.pid"
    : >"$chains"

    # As a terminal starts a command: in a process group of its own, Ctrl-C's signal not ignored (a background
    # job of a script would start with it ignored).
    /usr/bin/python3 -c 'import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
os.setsid()
os.execvp(sys.argv[1], sys.argv[1:])' \
      "${clean_env[@]}" CORVELLE_DATA="$work/data" \
      CHAINS="$chains" WALLET="$wallet" WALLET_PID="$work/wallet.pid" STOP_FAILS="$stop_fails" \
      bash "$tree/scripts/run" >"$work/out" 2>"$work/err" &
    script=$!

    if [ "$wallet" = wait ]; then
      wait_until wallet_started_or_script_ended
      if [ ! -s "$work/wallet.pid" ]; then
        fail "$name: the wallet never started: $(cat "$work/err")"
      else
        target=$script
        [ "${way%%=*}" = script ] || target=-$script
        kill -s "${way#*=}" -- "$target"
      fi
    fi
    wait_until not_alive "$script" || { fail "$name: the script did not end"; kill -KILL -- "-$script"; }
    code=0
    wait "$script" || code=$?

    [ "$code" = "$expected" ] || fail "$name: status $code, expected $expected; $(cat "$work/err")"
    [ -s "$chains" ] || fail "$name: the network was not started"
    if [ -s "$work/wallet.pid" ] && alive "$(cat "$work/wallet.pid")"; then
      fail "$name: the wallet still runs"
      kill -KILL "$(cat "$work/wallet.pid")"
    fi
    left=0
    while read -r pid; do
      if alive "$pid"; then left=$((left + 1)); fi
    done <"$chains"
    told=$(grep -c 'could not stop the local development network' "$work/err" || true)
    if [ "$stop" = works ]; then
      [ "$left" = 0 ] || fail "$name: $left process(es) of the network still run"
      [ "$told" = 0 ] || fail "$name: a working stop was reported as failed: $(cat "$work/err")"
    else
      [ "$told" = 1 ] || fail "$name: the failed stop was told $told times: $(cat "$work/err")"
      ! grep -q '^stop: ' "$work/err" || fail "$name: the stop's own output reached the terminal: $(cat "$work/err")"
    fi
    sweep
  done
done
[ $status = 0 ] && echo "scripts/run: the network stopped however the script ended"
exit $status
