#!/usr/bin/env bash
# The real program on its own X server against the local chain, driven as a user drives it (xdotool): restore a
# funded wallet through the onboarding screens, see its balances on the dashboard, send Ether and then USDT, and
# see the sent pages. The chain must then show exactly those two transfers, to the last base unit.
#
# What the window shows is read back through Tk's own `send` (the X server runs with access control, which Tk
# requires for it): the folder of the artwork on the screen on top, and the texts of its canvas.
# CORVELLE_SHOTS=<dir> also saves a picture of each step there.
set -euo pipefail
src=${CORVELLE_SOURCE_DIR:?} bin=${CORVELLE_BINARY_DIR:?} testenv=${CORVELLE_TESTENV_DIR:?}
devnet=$testenv/devnet
program=$bin/src/corvelle
shots=${CORVELLE_SHOTS:-}
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
. "$devnet/devnet.sh"

tmp=$(mktemp -d)
xvfb_pid= app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -f "$tmp/app.err" ] && sed 's/^/  program: /' "$tmp/app.err" >&2
  exit 1
}

# ---- an X server with access control, on a free display number
export XAUTHORITY=$tmp/xauthority
touch "$XAUTHORITY"
for n in $(seq 120 199); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  xauth -q -f "$XAUTHORITY" add ":$n" . "$(mcookie)"
  Xvfb ":$n" -auth "$XAUTHORITY" -nolisten tcp -screen 0 1280x800x24 >"$tmp/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  if kill -0 "$xvfb_pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then export DISPLAY=":$n"; break; fi
  xvfb_pid=
done
[ -n "$xvfb_pid" ] || fail "no X server"

# ---- the wallet to restore, the recipient, and settings of our own devnet session (its own log)
"$src/tools/devnet/fund" "$devnet" new "$tmp/wallet.json" eth=2 USDT=100 USDC=50 >/dev/null
"$src/tools/devnet/fund" "$devnet" new "$tmp/recipient.json" eth=0 USDT=0 >/dev/null
json() { python3 -c "import json,sys; d=json.load(open(sys.argv[1])); print(eval(sys.argv[2], {}, {'d': d}))" "$@"; }
phrase=$(json "$tmp/wallet.json" "d['mnemonic']")
sender=$(json "$tmp/wallet.json" "d['address']")
recipient=$(json "$tmp/recipient.json" "d['address']")
curl -sf -X POST "$CONTROL_URL/__control/session" >"$tmp/session.json"
session=$(json "$tmp/session.json" "d['session']")
json "$tmp/session.json" "__import__('json').dumps(d['settings'])" >"$tmp/settings.json"

mkdir "$tmp/data"
(cd "$tmp/data" && CORVELLE_SETTINGS=$tmp/settings.json CORVELLE_TIMINGS=tooltip=10,dashboard=300,refresh=300,continue=50 \
  exec "$program") >"$tmp/app.out" 2>"$tmp/app.err" &
app_pid=$!
win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Corvelle$' | head -n1) || true
[ -n "$win" ] || fail "the window did not show"

# ---- reading the window through Tk's send
cat >"$tmp/ask.tcl" <<'TCL'
wm withdraw .
set script [lindex $argv 0]
set probe {
  # The screen on top: the last gridded frame of the container, and the artwork folder its canvas draws from.
  proc top_canvas {} {
    foreach w [winfo children .] { if {[winfo manager $w] eq "pack"} { set container $w } }
    set top ""
    foreach f [winfo children $container] { if {[winfo manager $f] eq "grid"} { set top $f } }
    foreach c [winfo children $top] { if {[winfo class $c] eq "Canvas"} { return $c } }
  }
  proc top_folder {} {
    set c [top_canvas]
    foreach id [$c find all] {
      if {[$c type $id] ne "image"} continue
      if {[regexp {assets/([^/]+)/} [[$c itemcget $id -image] cget -file] -> folder]} { return $folder }
    }
  }
  proc top_texts {} {
    set c [top_canvas]
    set out {}
    foreach id [$c find all] { if {[$c type $id] eq "text"} { lappend out [$c itemcget $id -text] } }
    return [join $out "\n"]
  }
  proc top_entries {} {
    set out {}
    foreach w [winfo children [top_canvas]] { if {[winfo class $w] eq "Entry"} { lappend out [$w get] } }
    return [join $out "\n"]
  }
}
foreach app [winfo interps] {
  if {[string match corvelle* $app]} {
    send $app $probe
    puts [send $app $script]
    exit 0
  }
}
puts stderr "no corvelle interpreter among: [winfo interps]"
exit 1
TCL
ask() { timeout 10 wish "$tmp/ask.tcl" "$1"; }
folder() { ask top_folder; }
texts() { ask top_texts; }
wait_folder() {
  local want=$1 have=
  for _ in $(seq 1 150); do
    have=$(folder 2>/dev/null || true)
    [ "$have" = "$want" ] && return 0
    sleep 0.1
  done
  fail "waited for the screen of $want; on top: ${have:-nothing}"
}
wait_text() {
  for _ in $(seq 1 150); do
    texts 2>/dev/null | grep -qxF -- "$1" && return 0
    sleep 0.1
  done
  echo "texts on top:" >&2; texts >&2 || true
  fail "waited for the text \"$1\""
}
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; sleep 0.15; }
type_text() { xdotool type --delay 15 -- "$1"; sleep 0.1; }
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
texts | grep -qF "${sender:0:18}..." || fail "the dashboard shows another address"
shot dashboard

# ---- Ether: 1.25 to the recipient
click 131 289; wait_folder frame2
click 665 290; type_text 1.25
click 665 390; type_text "$recipient"
ask top_entries | grep -qxF "${recipient:0:18}...${recipient:30}" || fail "the recipient is not shown shortened"
for _ in $(seq 1 50); do texts | grep -q '^Estimated fee: ' && break; sleep 0.1; done
texts | grep -q '^Estimated fee: ' || fail "no fee for the Ether transfer"
shot ether_form
click 690 463; wait_folder frame3
shot ether_sent

# ---- USDT: the token tab, the selector moved up one to Tether, 8.2 to the recipient
click 871 86; wait_folder frame4
click 712 211; sleep 0.3; xdotool key Up Return; sleep 0.3
wait_text 100.0
click 665 290; type_text 8.2
click 665 390; type_text "$recipient"
for _ in $(seq 1 50); do texts | grep -q '^Estimated fee: ' && break; sleep 0.1; done
texts | grep -q '^Estimated fee: ' || { texts >&2; fail "no fee for the token transfer"; }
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
