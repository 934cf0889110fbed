#!/usr/bin/env bash
# What the user is told of a transfer across restarts of the real program (xdotool on an X server of its own):
#   a. the window is closed while the node holds the answer to Send: the program waits for the transfer, then
#      ends. Started again on the same data folder, the same transfer shows the sent page and signs nothing.
#   b. the local chain starts afresh while the data folder stays (what scripts/run does at every start), on a
#      devnet of this script's own: two transfers on the first chain, then one on each of two fresh chains. The
#      journal's transfers of an earlier chain are not sent to the new one and do not stand in its way: the
#      press signs at the new chain's count and shows the sent page, and each new chain holds just that one
#      transfer.
# Each part ends with the chain read directly.
set -euo pipefail

lib=$(cd "$(dirname "$0")/lib" && pwd)
# shellcheck source=lib/desktop.sh
. "$lib/desktop.sh"
tools=$CORVELLE_SOURCE_DIR/tools/devnet
own=$work/devnet  # part b's chain

fail() {
  echo "FAIL: $*" >&2
  e2e_report_failure transfer_restarts
  exit 1
}
trap '"$tools/stop" "$own" >/dev/null; e2e_cleanup' EXIT

json() { python3 -c 'import json, sys; d = json.load(sys.stdin); print(eval(sys.argv[1], {}, {"d": d}))' "$1"; }
# A node's answer to one call, read past the program (and past any proxy).
rpc() {  # node, method, parameters[, what of the answer d to print]
  curl -sf -H 'content-type: application/json' \
    -d "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"$2\",\"params\":$3}" "$1" | json "${4:-d['result']}"
}
hex_int() { python3 -c 'import sys; print(int(sys.argv[1], 16))' "$1"; }
nonce() { hex_int "$(rpc "$1" eth_getTransactionCount "[\"$2\", \"$3\"]")"; }  # node, address, block
wei() { hex_int "$(rpc "$1" eth_getBalance "[\"$2\", \"latest\"]")"; }

start_xvfb
ended() { [ "$(awk '{print $3}' "/proc/$app_pid/stat" 2>/dev/null)" = Z ] || ! kill -0 "$app_pid" 2>/dev/null; }
# Waits for the program to end with status 0 once its window is closed (as by a title bar's close button).
wait_ended() {
  wait_for ended || fail "the program did not end after its window closed (run $run)"
  local status=0
  wait "$app_pid" || status=$?
  app_pid=
  [ "$status" -eq 0 ] || fail "the program ended with status $status (run $run)"
}
close_app() {
  python3 "$lib/close_window.py" "$win"
  wait_ended
}
# A wallet of a profile that store.py wrote: signed in, the dashboard on top.
enter_wallet() {
  sign_in "$1" "$password"
  wait_folder frame0
}
# The Ether form filled with $1 to $2 and its fee shown; then Send.
send_ether() {
  on_top frame2 || { click 131 289; wait_folder frame2; }
  click 665 290; type_text "$1"
  click 665 390; type_text "$2"
  wait_for eval "peek texts | grep '^Estimated fee: '" || { peek texts >&2; fail "no fee for $1 ETH"; }
  click 690 463
}
password="told pass"
# A press's outcome counts as seen as soon as it shows (seen=0): the script moves on faster than any user reads.
timings=refresh=300,tooltip=20,estimate=0,seen=0
# On the devnet $1: a funded sender and a recipient of nothing; user $2 of the sender in the data folder
# $work/$2 (sets sender and recipient).
new_wallet() {
  "$tools/fund" "$1" new "$work/$2.json" eth=2 >/dev/null
  "$tools/fund" "$1" new "$work/$2-recipient.json" eth=0 >/dev/null
  sender=$(json "d['address']" <"$work/$2.json")
  recipient=$(json "d['address']" <"$work/$2-recipient.json")
  mkdir "$work/$2"
  python3 "$lib/store.py" "$work/$2" "$2" "$password" "$work/$2.json"
}

# --- a. the window closes while the answer is on its way --------------------------------------------------------

"$tools/control" "$devnet" session --out "$work/session.json" >/dev/null
session=$(json "d['session']" <"$work/session.json")
python3 -c 'import json, sys; json.dump(json.load(open(sys.argv[1]))["settings"], open(sys.argv[2], "w"))' \
  "$work/session.json" "$work/settings.json"
new_wallet "$devnet" alice
sends() {
  "$tools/control" "$devnet" "log?session=$session&service=node" |
    json "sum(1 for r in d['requests'] if r.get('rpc_method') == 'eth_sendRawTransaction')"
}
held() {
  "$tools/control" "$devnet" "log?session=$session&service=node" |
    json "any(r.get('rpc_method') == 'eth_sendRawTransaction' and r.get('held') for r in d['requests'])" |
    grep -x True
}

start_app "$work/alice" "$work/settings.json" "$timings"
enter_wallet alice
"$tools/control" "$devnet" fault \
  "{\"session\": \"$session\", \"service\": \"node\", \"match\": \"eth_sendRawTransaction\", \"hold\": true, \"times\": 1}" >/dev/null
send_ether 0.1 "$recipient"
wait_for held || fail "the transfer did not reach the node"
# The program's node requests time out after 10 s: the answer goes as soon as the window is closed.
python3 "$lib/close_window.py" "$win"
"$tools/control" "$devnet" clear "{\"session\": \"$session\"}" >/dev/null
wait_ended
[ "$(nonce "$NODE_URL" "$sender" latest)" = 1 ] || fail "the held transfer is not on the chain"

start_app "$work/alice" "$work/settings.json" "$timings"
enter_wallet alice
send_ether 0.1 "$recipient"
wait_folder frame3
[ "$(sends)" = 1 ] || fail "the press after the restart sent the transfer again"
[ "$(nonce "$NODE_URL" "$sender" pending)" = 1 ] || fail "the sender has another transaction"
[ "$(wei "$NODE_URL" "$recipient")" = 100000000000000000 ] || fail "the recipient did not get 0.1 ETH once"
close_app

# --- b. the chain starts afresh, the data folder stays -----------------------------------------------------------

genesis() { rpc "$node" eth_getBlockByNumber '["0x0", false]' "d['result']['hash']"; }
# A fresh chain in $own with the sender funded again (sets node and chain, the hash of its block 0).
fresh_chain() {
  "$tools/stop" "$own" >/dev/null
  "$tools/start" "$own" >/dev/null
  "$tools/fund" "$own" "$sender" eth=2 >/dev/null
  node=$(sed -n 's/^NODE_URL=//p' "$own/devnet.env")
  [ "$(nonce "$node" "$sender" latest)" = 0 ] || fail "the sender has a count on the new chain"
  [ "$(genesis)" != "$chain" ] || fail "the new chain has the old one's block 0"
  chain=$(genesis)
}
# The press has ended: the sent page, or the form's message line tells something other than the fee.
press_ended() {
  on_top frame3 && return 0
  local texts
  texts=$(peek texts) || return 1
  ! grep '^Estimated fee: ' <<<"$texts" >/dev/null
}
# $1 ETH to the recipient, shown sent within two presses: a first press that ends with a message gets one more.
send_within_two() {
  send_ether "$1" "$recipient"
  wait_for press_ended || { peek texts >&2; fail "the press of $1 ETH did not end (run $run)"; }
  on_top frame3 && return 0
  echo "the first press of $1 ETH ended on the form (run $run); its texts:" >&2
  peek texts | sed 's/^/  /' >&2
  click 690 463
  wait_for on_top frame3 && return 0
  peek texts >&2
  fail "two presses of $1 ETH did not show the sent page (run $run)"
}
# The chain holds the sender's transfers of this chain alone: $1 of them, $2 wei in all to the recipient.
chain_holds() {
  [ "$(nonce "$node" "$sender" latest)" = "$1" ] || fail "the sender has not $1 transactions (run $run)"
  [ "$(nonce "$node" "$sender" pending)" = "$1" ] || fail "the sender has another transaction (run $run)"
  [ "$(wei "$node" "$recipient")" = "$2" ] || fail "the recipient did not get $2 wei (run $run)"
}

"$tools/start" "$own" >/dev/null
node=$(sed -n 's/^NODE_URL=//p' "$own/devnet.env")
chain=$(genesis)
new_wallet "$own" bob

start_app "$work/bob" "$own/settings.json" "$timings"
enter_wallet bob
send_ether 0.011 "$recipient"
wait_folder frame3
click 131 246; wait_folder frame0  # the dashboard; send_ether opens the form from there
send_ether 0.022 "$recipient"
wait_folder frame3
chain_holds 2 33000000000000000
close_app

for amount in 0.033 0.044; do
  fresh_chain
  start_app "$work/bob" "$own/settings.json" "$timings"
  enter_wallet bob
  send_within_two "$amount"
  chain_holds 1 "$(python3 -c 'import decimal, sys; print(int(decimal.Decimal(sys.argv[1]) * 10**18))' "$amount")"
  close_app
done
echo "a held answer over a closed window was told once; the transfers of forgotten chains stayed off new ones"
