#!/usr/bin/env bash
# The whole program, driven as a user drives it: the real binary on an X server of its own, talking to the local
# development network, clicked and typed at with xdotool in a fresh data folder.
#
#   1. registers "alice" with a new wallet: user name, a strong password twice, "create new", the two backup
#      pages, the recovery words taken through the copy button and the clipboard, Continue once it is enabled,
#      the four asked words typed back, then the wallet-created page;
#   2. registers "bob" by restoring the devnet's funded test phrase, typed word by word into the 12 cells;
#   3. opens user_data.json with python3-cryptography's Fernet and the key file and checks both profiles, their
#      members and order, and (with ethers) that every address is the EIP-55 address of its phrase and key;
#   4. signs in as alice with a wrong password and reads "Password or login is wrong!" off the screen; then
#      leaves through the exit link, which ends the program with status 0.
#
# Each registration is a run of its own: the wallet-created page leads only into the wallet, so a new run is
# how a user comes back to the sign-in screen; the second run also shows that a save keeps the profiles
# already stored.
#
# What is on view is read from the X window tree: Tk stacks the screens as sibling windows and raises the one
# shown, and each screen's entries and buttons are windows at fixed places, so the topmost screen's layout names
# it. The message line is a canvas text, not a window: it is compared pixel for pixel with the same text drawn
# by Tk in the same face (lib/text_reference.sh).
#
# The test starts its own Xvfb: GUI tests running beside it on the shared display map windows at the same
# corner, which would take its clicks and key presses.
#
# Run by ctest (label e2e, fixture devnet); by hand: tools/devnet/start build/testenv/devnet, then
# bash tests/e2e/onboarding.sh. On failure a screenshot is saved under build/e2e-artifacts/.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=${CORVELLE_SOURCE_DIR:-$(cd "$here/../.." && pwd)}
binary_dir=${CORVELLE_BINARY_DIR:-$source_dir/build}
testenv_dir=${CORVELLE_TESTENV_DIR:-$binary_dir/testenv}
devnet_dir=$testenv_dir/devnet
program=$binary_dir/src/corvelle
artifacts=$binary_dir/e2e-artifacts

. "$here/lib/xdo.sh"
. "$here/lib/text_reference.sh"

# The whole test ends within two minutes, whatever hangs.
TIME_LIMIT=${ONBOARDING_TIME_LIMIT:-110}

fail() {
  echo "onboarding: FAIL: $*" >&2
  exit 1
}
step() { echo "onboarding: $*"; }

[ -x "$program" ] || fail "no program at $program (build first)"
[ -f "$devnet_dir/devnet.env" ] || fail "no devnet in $devnet_dir (tools/devnet/start $devnet_dir)"

# One value of devnet.env (KEY=VALUE lines, nothing quoted).
devnet_value() {
  local value
  value=$(sed -n "s/^$1=//p" "$devnet_dir/devnet.env" | head -n1)
  [ -n "$value" ] || fail "devnet.env has no $1"
  printf '%s\n' "$value"
}

work=$(mktemp -d)
data=$work/data
mkdir -p "$data" "$artifacts"
app_pid=
watchdog=

cleanup() {
  local status=$?
  trap - EXIT TERM
  if [ "$status" -ne 0 ] && [ -n "${DISPLAY:-}" ]; then
    local shot=$artifacts/onboarding-failure.png
    if import -window root "$shot" 2>/dev/null; then
      echo "onboarding: the screen at the failure: $shot" >&2
    fi
    for log in "$work"/run*.err; do
      [ -s "$log" ] && { echo "--- $(basename "$log")"; tail -n 20 "$log"; } >&2
    done
  fi
  if [ -n "$app_pid" ]; then
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
  fi
  [ -n "$watchdog" ] && kill "$watchdog" 2>/dev/null || true
  xdo_stop_xvfb
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'fail "over the time limit of $TIME_LIMIT s"' TERM
(
  trap 'kill "$sleeper" 2>/dev/null; exit 0' TERM
  sleep "$TIME_LIMIT" &
  sleeper=$!
  wait "$sleeper" && kill -TERM $$
) >/dev/null 2>&1 &
watchdog=$!

xdo_start_xvfb "$work"
# The pointer starts off the window, where it opens no tooltip.
xdotool mousemove 1279 799

settings=$devnet_dir/settings.json
test_phrase=$(devnet_value TEST_MNEMONIC)
account_0_address=$(devnet_value ACCOUNT_0_ADDRESS)
account_0_key=$(devnet_value ACCOUNT_0_KEY)
read -ra test_words <<<"$test_phrase"
[ "${#test_words[@]}" -eq 12 ] || fail "the devnet's test phrase does not have 12 words"

alice=alice
alice_password='Corvelle-e2e-7Strong'
bob=bob
bob_password='Restored-Wallet-42'
wrong_password='Corvelle-e2e-7Wrong'

# ---------------------------------------------------------------------------------------------------------
# Screens, each named by a widget only it places there (WxH+X+Y of the window on the screen's canvas).
declare -A SCREEN=(
  [sign_in]=400x56+340+505     # the Sign in button
  [intro]=194x56+546+509       # Next of the three introduction pages
  [user_name]=276x54+402+486   # the user name entry
  [password]=294x54+353+474    # the password entry
  [confirmation]=294x54+353+486
  [choice]=404x442+128+163     # the "create new" tile
  [backup]=24x24+371+495       # the acknowledgement tick of the two backup pages
  [phrase]=89x14+493+520       # the copy button
  [check]=392x56+344+433       # the Create wallet button of the backup check
  [restore]=392x56+344+548     # the Recover button
  [created]=312x56+384+507     # the button of the wallet-created page
)
# The screen on view is three levels below the top-level window (Tk's wrapper): ".", the screens' container,
# the screen's frame.
SCREEN_DEPTH=3

win=

visible_screen() { xdo_visible_node "$win" "$SCREEN_DEPTH"; }

# Succeeds when the named screen is on view and, given a window id, is another window than that.
screen_is() {
  local node
  node=$(visible_screen) || return 1
  [ -z "${2:-}" ] || [ "$node" != "$2" ] || return 1
  xdo_layout_has "$node" "${SCREEN[$1]}" && printf '%s\n' "$node"
}

wait_screen() {
  xdo_wait_for screen_is "$@" >/dev/null || fail "the $1 screen did not show"
}

# Clicks at (x, y) and waits for the named screen to replace the one on view (another window, so pages that
# share a layout count as a change).
click_to() {
  local x=$1 y=$2 screen=$3 before
  before=$(visible_screen)
  xdo_click "$win" "$x" "$y"
  wait_screen "$screen" "$before"
}

# Clicks into an entry at (x, y) and types the text.
type_into() {
  xdo_click "$win" "$1" "$2"
  xdo_type "$3"
}

# An action button's picture: dark while disabled, filled white once enabled.
looks_enabled() {
  local mean
  mean=$(xdo_region_mean "$win" "$1") || return 1
  awk -v m="$mean" 'BEGIN {exit !(m > 0.5)}'
}

wait_enabled() {
  xdo_wait_for looks_enabled "$1" || fail "$2 did not become enabled"
}

start_program() {
  local run=$1
  (cd "$data" && CORVELLE_SETTINGS=$settings CORVELLE_TIMINGS=tooltip=10,continue=300 exec "$program") \
    >"$work/run$run.out" 2>"$work/run$run.err" &
  app_pid=$!
  XDO_WATCH_PID=$app_pid
  win=$(xdo_wait_window '^Corvelle$') || fail "run $run: the window did not show"
  wait_screen sign_in
}

stop_program() {
  XDO_WATCH_PID=
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=
  # The next run must not find this run's window still on the server.
  xdo_wait_for xdo_window_gone "$win" || fail "the window outlived its program"
}

# From the sign-in screen through the introduction pages, the user name, password and confirmation screens to
# the choice between a new and a restored wallet.
register_up_to_choice() {
  local name=$1 password=$2
  click_to 540 660 intro                      # "Create account"
  click_to 643 537 intro                      # Next: the second page
  click_to 643 537 intro                      # the third
  click_to 643 537 user_name
  type_into 540 513 "$name"
  click_to 643 612 password
  type_into 500 501 "$password"
  # A strong password moves the buttons down to make room for the meter's line.
  click_to 643 612 confirmation
  type_into 500 513 "$password"
  click_to 643 612 choice
}

# ---------------------------------------------------------------------------------------------------------
step "run 1: register $alice with a new wallet"
start_program 1
register_up_to_choice "$alice" "$alice_password"
click_to 330 384 backup                      # "create new"
click_to 383 507 backup                      # the tick leads to the page with Continue enabled
click_to 540 612 phrase                      # Continue

# The words as a user takes them: the copy button, then the clipboard.
xdo_click "$win" 537 527
copied_words() {
  local text words
  text=$(xclip -o -selection clipboard) || return 1
  read -ra words <<<"$text"
  [ "${#words[@]}" -eq 12 ] && printf '%s\n' "$text"
}
new_phrase=$(xdo_wait_for copied_words) || fail "the copy button put no 12 words on the clipboard"
read -ra new_words <<<"$new_phrase"

wait_enabled 392x56+344+558 "Continue on the recovery-phrase screen"
click_to 540 586 check

# The backup check asks for words 4, 7, 9 and 12.
x=259
for i in 3 6 8 11; do
  type_into "$x" 368 "${new_words[$i]}"
  x=$((x + 200))
done
wait_enabled 392x56+344+433 "Create wallet"
click_to 540 461 created
stop_program
step "run 1: $alice registered"

# ---------------------------------------------------------------------------------------------------------
step "run 2: register $bob by restoring the devnet's test phrase"
start_program 2
register_up_to_choice "$bob" "$bob_password"
click_to 750 384 restore                     # "restore"
for n in $(seq 0 11); do
  type_into $((259 + 200 * (n % 4))) $((334 + 60 * (n / 4))) "${test_words[$n]}"
done
wait_enabled 392x56+344+548 "Recover"
click_to 540 576 created
stop_program
step "run 2: $bob registered"

# ---------------------------------------------------------------------------------------------------------
step "the store: both profiles, readable with Fernet and the key file"
for f in encryption_key.key user_data.json; do
  [ "$(stat -c %a "$data/$f")" = 600 ] || fail "$f is not readable by its owner only"
done
# The decrypted store goes through a pipe from python to node only; no secret is printed.
(cd "$data" &&
  ALICE=$alice ALICE_PASSWORD=$alice_password ALICE_PHRASE=$new_phrase BOB=$bob BOB_PASSWORD=$bob_password \
    BOB_PHRASE=$test_phrase /usr/bin/python3 - <<'PY'
import json
import os
import sys

from cryptography.fernet import Fernet

key = open("encryption_key.key", "rb").read()
token = open("user_data.json", "rb").read()
store = json.loads(Fernet(key).decrypt(token))

problems = []
if list(store) != ["registered_user"]:
    problems.append("the store's members are %s, not just registered_user" % list(store))
users = store.get("registered_user", {})
expected = {
    os.environ["ALICE"]: (os.environ["ALICE_PASSWORD"], os.environ["ALICE_PHRASE"]),
    os.environ["BOB"]: (os.environ["BOB_PASSWORD"], os.environ["BOB_PHRASE"]),
}
if list(users) != list(expected):
    problems.append("the profiles are %s, expected %s in this order" % (list(users), list(expected)))
for name, (password, phrase) in expected.items():
    profile = users.get(name, {})
    members = list(profile)
    if members != ["password", "mnemonic", "private_key", "address", "tokens"]:
        problems.append("%s's members are %s" % (name, members))
    if profile.get("password") != password:
        problems.append("%s's password is not the one typed" % name)
    if profile.get("mnemonic") != phrase:
        problems.append("%s's recovery phrase is not the one shown or typed" % name)
    if profile.get("tokens") != {}:
        problems.append("%s's tokens are not an empty object" % name)
for p in problems:
    print("onboarding: FAIL: " + p, file=sys.stderr)
if problems:
    sys.exit(1)
# For the address checks: phrase, key and address of each profile, in order.
json.dump([{k: users[n][k] for k in ("mnemonic", "private_key", "address")} for n in expected], sys.stdout)
PY
) | BOB_ADDRESS=$account_0_address BOB_KEY=$account_0_key NODE_PATH=$source_dir/tools/devnet/node_modules \
  node -e '
const { ethers } = require("ethers");
let text = "";
process.stdin.on("data", (d) => (text += d));
process.stdin.on("end", () => {
  if (!text) process.exit(1);  // the store check failed and said why
  const [alice, bob] = JSON.parse(text);
  const problems = [];
  for (const [name, p] of [["alice", alice], ["bob", bob]]) {
    const wallet = ethers.Wallet.fromPhrase(p.mnemonic);
    if (ethers.getAddress(p.address) !== p.address) problems.push(`${name}: ${p.address} is not in EIP-55 form`);
    if (wallet.address !== p.address) problems.push(`${name}: ${p.address} is not the first account of the phrase`);
    if (wallet.privateKey !== p.private_key.toLowerCase()) problems.push(`${name}: the key is not the phrase key`);
  }
  if (bob.address !== process.env.BOB_ADDRESS) problems.push(`bob: ${bob.address}, expected ${process.env.BOB_ADDRESS}`);
  if (bob.private_key.toLowerCase() !== process.env.BOB_KEY.toLowerCase()) problems.push("bob: not the test key");
  for (const p of problems) console.error("onboarding: FAIL: " + p);
  if (problems.length) process.exit(1);
  console.log(`onboarding: alice ${alice.address}, bob ${bob.address}`);
});
' || fail "the store does not hold the two registrations"

# ---------------------------------------------------------------------------------------------------------
step "run 3: sign in as $alice with a wrong password"
message=(351 469 300x24)                     # where the sign-in screen's message line starts, and its area
message_area=${message[2]}+${message[0]}+${message[1]}
reference=$work/wrong-login.png
text_reference "$reference" "Password or login is wrong!" "SFProDisplay Medium" 12 "#D03939" "#121212" \
  "${message[2]}" || fail "could not draw the reference text"
start_program 3
region_shows "$win" "$message_area" "$reference" && fail "the message shows before any sign-in"
type_into 540 335 "$alice"
type_into 500 434 "$wrong_password"
xdo_click "$win" 540 533                     # Sign in
XDO_WAIT_SECONDS=10 xdo_wait_for region_shows "$win" "$message_area" "$reference" ||
  fail "no \"Password or login is wrong!\" under the password (differing pixels:" \
    "$(region_difference "$win" "$message_area" "$reference"))"
screen_is sign_in >/dev/null || fail "a wrong password left the sign-in screen"

step "run 3: the exit link ends the program with status 0"
XDO_WATCH_PID=
xdo_click "$win" 703 660                     # "Exit"
ended() { ! xdo_running "$app_pid"; }
xdo_wait_for ended || fail "the exit link did not end the program"
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 0 ] || fail "the program ended with status $status after the exit link"

step "passed"
