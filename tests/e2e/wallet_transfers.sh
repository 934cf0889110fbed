#!/usr/bin/env bash
# The real program on its own X server against the local chain, driven as a user drives it (xdotool): restore a
# funded wallet through the onboarding screens, see its balances on the dashboard, send Ether and then USDT, and
# see the sent pages. The chain must then show exactly those two transfers, to the last base unit.
#
# What the window shows is read back through Tk's own `send` (lib/peek.tcl; the tests' build of the program
# answers it, the shipped one does not): the folder of the artwork on the screen on top, and its texts.
# CORVELLE_SHOTS=<dir> also saves a picture of each step there.
set -euo pipefail
shots=${CORVELLE_SHOTS:-}
# shellcheck source=lib/desktop.sh
. "$(dirname "$0")/lib/desktop.sh"
src=$CORVELLE_SOURCE_DIR
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/app.err" ] && sed 's/^/  program: /' "$work/app.err" >&2
  exit 1
}

start_xvfb

# ---- the wallet to restore, the recipient, and settings of our own devnet session (its own log)
"$src/tools/devnet/fund" "$devnet" new "$work/wallet.json" eth=2 USDT=100 USDC=50 >/dev/null
"$src/tools/devnet/fund" "$devnet" new "$work/recipient.json" eth=0 USDT=0 >/dev/null
json() { python3 -c "import json,sys; d=json.load(open(sys.argv[1])); print(eval(sys.argv[2], {}, {'d': d}))" "$@"; }
phrase=$(json "$work/wallet.json" "d['mnemonic']")
sender=$(json "$work/wallet.json" "d['address']")
recipient=$(json "$work/recipient.json" "d['address']")
curl -sf -X POST "$CONTROL_URL/__control/session" >"$work/session.json"
session=$(json "$work/session.json" "d['session']")
json "$work/session.json" "__import__('json').dumps(d['settings'])" >"$work/settings.json"

mkdir "$work/data"
# seen=0: a press's outcome counts as seen as soon as it shows (the script moves on faster than anyone reads).
(cd "$work/data" && CORVELLE_SETTINGS=$work/settings.json CORVELLE_TIMINGS=tooltip=10,dashboard=300,refresh=300,continue=50,seen=0 \
  exec "$program") >"$work/app.out" 2>"$work/app.err" &
app_pid=$!
find_window || fail "the window did not show"

# ---- reading the window
texts() { peek texts; }
shot() { [ -n "$shots" ] && { mkdir -p "$shots"; import -window "$win" "$shots/$1.png"; } || true; }

# ---- restore the funded wallet: sign-in, create account, three introduction pages, user name, password twice,
# restore, twelve words, wallet created
wait_folder build1_frame9
click 540 660; wait_folder build_frame1
click 643 537; wait_folder build_frame3
click 643 537; wait_folder build_frame2
click 643 537; wait_folder build1_frame4
click 540 513; type_text alice; click 643 612; wait_folder build1_frame5
password='Corvelle#Wallet2026!'
click 500 501; type_text "$password"; click 643 600; wait_folder build1_frame11
click 500 513; type_text "$password"; click 643 612; wait_folder build_frame8
click 750 384; wait_folder build1_frame2
read -r -a words <<<"$phrase"
for i in $(seq 0 11); do
  click $((240 + 200 * (i % 4))) $((335 + 60 * (i / 4)))
  type_text "${words[$i]}"
done
shot restore
click 540 576; wait_folder build_frame6
click 540 535; wait_folder frame0

# ---- the dashboard shows the restored wallet's balances
wait_text "2.000000 ETH"
wait_text "100.0000 USDT"
wait_text "50.0000 USDC"
texts | grep -F "${sender:0:18}..." >/dev/null || fail "the dashboard shows another address"
shot dashboard

# ---- Ether: 1.25 to the recipient
click 131 289; wait_folder frame2
click 665 290; type_text 1.25
click 665 390; type_text "$recipient"
peek entries | grep -xF "${recipient:0:18}...${recipient:30}" >/dev/null || fail "the recipient is not shown shortened"
wait_for eval "texts | grep '^Estimated fee: '" || fail "no fee for the Ether transfer"
shot ether_form
click 690 463; wait_folder frame3
shot ether_sent

# ---- USDT: the token tab, the selector moved up one to Tether, 8.2 to the recipient
click 871 86; wait_folder frame4
click 712 211; wait_for peek list-open || fail "the token list did not open"
xdotool key Up Return
wait_text 100.0
click 665 290; type_text 8.2
click 665 390; type_text "$recipient"
wait_for eval "texts | grep '^Estimated fee: '" || { texts >&2; fail "no fee for the token transfer"; }
shot token_form
click 690 463; wait_folder frame12
shot token_sent

# ---- the chain: exactly these two transfers
balances=$(curl -sf "$CONTROL_URL/__control/balances?address=$recipient")
[ "$(json <(echo "$balances") "d['eth_wei']")" = 1250000000000000000 ] || fail "recipient Ether: $balances"
[ "$(json <(echo "$balances") "d['tokens']['USDT']")" = 8200000 ] || fail "recipient USDT: $balances"
[ "$(json <(echo "$balances") "d['tokens']['USDT3']")" = 0 ] || fail "USDT went through the wrong contract"
mine=$(curl -sf "$CONTROL_URL/__control/balances?address=$sender")
[ "$(json <(echo "$mine") "d['tokens']['USDT']")" = 91800000 ] || fail "sender USDT: $mine"
nonce=$(curl -sf -H 'content-type: application/json' -d "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"eth_getTransactionCount\",\"params\":[\"$sender\",\"latest\"]}" "$NODE_URL")
[ "$(json <(echo "$nonce") "int(d['result'], 16)")" = 2 ] || fail "the sender sent $nonce transactions"
sent=$(curl -sf "$CONTROL_URL/__control/log?session=$session&service=node")
[ "$(json <(echo "$sent") "sum(1 for r in d['requests'] if r.get('rpc_method') == 'eth_sendRawTransaction')")" = 2 ] \
  || fail "the program submitted another number of transactions than two"
echo "restored $sender, sent 1.25 ETH and 8.2 USDT to $recipient"
