#!/usr/bin/env bash
# The account screens in the real program against the local chain, driven with xdotool on an X server of its
# own (so that no other test's window takes its clicks):
#   1. a transfer sent from the Ether form shows in the history after a refresh, and again at the next sign-in;
#   2. after the password gate the secrets screen copies the exact private key and recovery phrase;
#   3. a password changed in one run signs in after a restart, and the old one no longer does.
# What the program writes to standard output and error never carries the password, the key or the phrase.
set -euo pipefail

lib=$(cd "$(dirname "$0")/lib" && pwd)
# shellcheck source=lib/desktop.sh
. "$lib/desktop.sh"

fail() {
  echo "FAIL: $*" >&2
  e2e_report_failure account_screens
  exit 1
}

# --- an X server and a wallet of our own ----------------------------------------------------------------------

start_xvfb

# A session keeps other tests' faults and latency away from our requests.
"$CORVELLE_SOURCE_DIR/tools/devnet/control" "$devnet" session --out "$work/session.json" >/dev/null
python3 -c 'import json, sys; json.dump(json.load(open(sys.argv[1]))["settings"], open(sys.argv[2], "w"))' \
  "$work/session.json" "$work/settings.json"

"$CORVELLE_SOURCE_DIR/tools/devnet/fund" "$devnet" new "$work/wallet.json" eth=10 >/dev/null
data=$work/data
mkdir -p "$data"
user=erin
old_password="first pass"
new_password="second pass"
python3 "$lib/store.py" "$data" "$user" "$old_password" "$work/wallet.json"

# --- driving the program --------------------------------------------------------------------------------------

stop_app() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=
}
button_is() { [ "$(peek button-state "$1" "$2")" = "$3" ]; }
# The signed-in screens live from a wallet entry to the log-out; the history screen is one of them.
# The dashboard on top: the wallet entry has ended (its screens are built one by one beneath the sign-in screen).
signed_in() { shows "Wallet balance"; }

# Compares the clipboard with one member of the wallet file, printing neither.
clipboard_holds() {
  timeout 5 xclip -o -selection clipboard >"$work/clip"
  python3 -c 'import json, sys; sys.exit(open(sys.argv[1]).read() != json.load(open(sys.argv[2]))[sys.argv[3]])' \
    "$work/clip" "$work/wallet.json" "$1"
}

# --- 1. a transfer shows in the history -----------------------------------------------------------------------

start_app "$data" "$work/settings.json" refresh=300,tooltip=20
sign_in "$user" "$old_password"
wait_for signed_in || fail "signing in with the stored password"
exists "- 1.500000 ETH" && fail "a fresh wallet already has the transfer in its history"

recipient=$ACCOUNT_1_ADDRESS
click 131 289                    # Send
click 665 290                    # amount
type_text "1.5"
click 665 390                    # recipient
type_text "$recipient"
wait_for button_is 528 439 normal || fail "the Ether form never enabled Send"
click 690 463
wait_folder frame3               # the sent page: the press has ended (one under way would cover the history)

click 132 332                    # History, as it was drawn at the wallet entry
click 1035 86                    # refresh
row_to="To: ${recipient,,}"
wait_for shows "$row_to" || fail "the history does not show the transfer after a refresh"
shows "- 1.500000 ETH" || fail "the history row has the wrong amount"
[ "$(peek texts | grep -c '^To: ')" -eq 1 ] || fail "the history shows more than the one transfer"

# --- 2. the secrets screen copies the exact key and phrase after the gate -------------------------------------

click 131 375                    # Settings
click 871 86                     # tab 2: the password gate
click 665 331
type_text "not it"
click 690 420
wait_for shows "Password is wrong! Try again." || fail "the gate let a wrong password pass"
exists "12-word backup phrase" && ! shows "12-word backup phrase" || fail "the secrets screen is not behind the gate"
click 665 331
xdotool key --delay 5 End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
type_text "$old_password"
click 690 420
wait_for shows "12-word backup phrase" || fail "the gate did not open with the password"
shows "$(printf '%*s' 58 '' | tr ' ' '*')" || fail "the private key is not masked"

click 782 420                    # copy the private key
wait_for clipboard_holds private_key || fail "the key copy differs from the private key"
click 954 510                    # copy the phrase
wait_for clipboard_holds mnemonic || fail "the phrase copy differs from the recovery phrase"
click 806 330                    # copy the address
wait_for clipboard_holds address || fail "the address copy differs from the address"

# --- 3. a changed password signs in after a restart; the old one no longer does -------------------------------

click 509 86                     # tab 1: the password change (Settings is this section's own, inert)
click 665 258
type_text "$old_password"
click 665 318
type_text "$new_password"
click 665 378
type_text "$new_password"
wait_for button_is 528 443 normal || fail "the password change button stayed disabled"
click 690 467
wait_for button_is 641 438 normal || fail "the password-changed page did not show"
stop_app

start_app "$data" "$work/settings.json" refresh=300,tooltip=20
sign_in "$user" "$old_password"
wait_for shows "Password or login is wrong!" || fail "the old password still signs in"
signed_in && fail "the old password opened the wallet"
stop_app

start_app "$data" "$work/settings.json" refresh=300,tooltip=20
sign_in "$user" "$new_password"
wait_for signed_in || fail "the new password does not sign in after a restart"
# The history of this wallet entry, read when it was built, has the transfer too.
exists "$row_to" || fail "the history at the next sign-in lacks the transfer"
stop_app

# --- nothing secret in the program's output ---------------------------------------------------------------------

python3 - "$work" "$old_password" "$new_password" <<'PY' || fail "the program's output carries a secret"
import glob, json, sys
work, *passwords = sys.argv[1:]
wallet = json.load(open(f"{work}/wallet.json"))
secrets = passwords + [wallet["private_key"], wallet["private_key"][2:], wallet["mnemonic"]]
for name in glob.glob(f"{work}/out.*") + glob.glob(f"{work}/err.*"):
    text = open(name, errors="replace").read()
    if any(s in text for s in secrets):
        sys.exit(1)
PY
echo "ok"
