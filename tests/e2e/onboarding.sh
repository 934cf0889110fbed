#!/usr/bin/env bash
# Registration in the real program against the local chain, driven with xdotool on an X server of its own (so
# that no other test's window takes its clicks), in a fresh data folder:
#   1. "alice" registers with a new wallet: user name, a strong password twice, "create new", the two backup
#      pages, the recovery words taken through the copy button and the clipboard, Continue once it is enabled,
#      the four asked words typed back, then the wallet-created page;
#   2. "bob" registers by restoring the devnet's funded test phrase, typed word by word into the 12 cells;
#   3. user_data.json opens with python3-cryptography's Fernet and the key file and holds both profiles, their
#      members in order; every address is the EIP-55 address of its phrase and key (checked with ethers), and
#      bob's is the test phrase's first account;
#   4. signing in as alice with a wrong password shows "Password or login is wrong!", read twice: as the text
#      of the sign-in screen (peek.tcl) and as pixels, the screen's message area against the same text drawn
#      by Tk in the same face and colour (lib/text_reference.sh); then the exit link ends the program with 0.
# Each registration is a run of its own: the wallet-created page leads only into the wallet, and a new run is
# how a user comes back to the sign-in screen; the second run also shows that a save keeps the profiles stored.
# Secrets are never printed: the store's contents go from python to node through a pipe.
set -euo pipefail

lib=$(cd "$(dirname "$0")/lib" && pwd)
# shellcheck source=lib/desktop.sh
. "$lib/desktop.sh"
# shellcheck source=lib/text_reference.sh
. "$lib/text_reference.sh"

# The whole script ends within two minutes, whatever hangs.
time_limit=${ONBOARDING_TIME_LIMIT:-110}
(
  trap 'kill "$sleeper" 2>/dev/null; exit 0' TERM
  sleep "$time_limit" &
  sleeper=$!
  wait "$sleeper" && kill -TERM $$
) >/dev/null 2>&1 &
watchdog=$!
trap 'kill "$watchdog" 2>/dev/null || true; e2e_cleanup' EXIT
trap 'fail "over the time limit of $time_limit s"' TERM

fail() {
  echo "FAIL: $*" >&2
  e2e_report_failure onboarding
  exit 1
}
step() { echo "onboarding: $*"; }

start_xvfb
xdotool mousemove 1279 799       # the pointer starts off the window, where it opens no tooltip

data=$work/data
mkdir -p "$data"
read -ra test_words <<<"$TEST_MNEMONIC"
[ "${#test_words[@]}" -eq 12 ] || fail "the devnet's test phrase does not have 12 words"
alice=alice
alice_password='Corvelle-e2e-7Strong'
bob=bob
bob_password='Restored-Wallet-42'

# --- driving the program --------------------------------------------------------------------------------------

run=0
start_app() {
  run=$((run + 1))
  (cd "$data" && CORVELLE_SETTINGS="$devnet/settings.json" CORVELLE_TIMINGS="tooltip=20,continue=300" \
    exec "$program") >"$work/out.$run" 2>"$work/err.$run" &
  app_pid=$!
  find_window || fail "no window (run $run)"
  wait_for on_screen build1_frame9 || fail "the sign-in screen did not show (run $run)"
}
stop_app() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=
  # The next run must not find this run's window.
  wait_for eval '! xwininfo -id "$win"' || fail "the window outlived its program (run $run)"
}

# Every screen draws from an artwork folder of its own: the folder names the screen on top.
on_screen() { [ "$(peek folder)" = "$1" ]; }
# Clicks at (x, y) and waits for the screen of that folder.
click_to() {
  click "$1" "$2"
  wait_for on_screen "$3" || fail "no screen of $3 after the click at ($1, $2); on top: $(peek folder)"
}
type_at() {
  click "$1" "$2"
  type_text "$3"
}
enabled() { local s; s=$(peek button-state "$1" "$2") && [ -n "$s" ] && [ "$s" != disabled ]; }

# From the sign-in screen through the introduction pages, the user name, password and confirmation screens to
# the choice between a new and a restored wallet.
register_up_to_choice() {
  click_to 540 660 build_frame1  # "Create account"
  click_to 643 537 build_frame3  # Next
  click_to 643 537 build_frame2
  click_to 643 537 build1_frame4
  type_at 540 513 "$1"
  click_to 643 612 build1_frame5
  type_at 500 501 "$2"
  # A rated password moves Next down, below the meter's line.
  click_to 643 612 build1_frame11
  type_at 500 513 "$2"
  click_to 643 612 build_frame8
}

# --- 1. a new wallet ------------------------------------------------------------------------------------------

step "run 1: $alice registers with a new wallet"
start_app
register_up_to_choice "$alice" "$alice_password"
click_to 330 384 build_frame4    # "create new"
click_to 383 507 build_frame5    # the acknowledgement tick
click_to 540 612 build_frame7    # Continue

# The words as a user takes them: the copy button, then the clipboard.
copied_words() {
  local words
  timeout 5 xclip -o -selection clipboard >"$work/clip" 2>/dev/null || return 1
  read -ra words <"$work/clip"
  [ "${#words[@]}" -eq 12 ]
}
click 537 527
wait_for copied_words || fail "the copy button put no 12 words on the clipboard"
new_phrase=$(cat "$work/clip")
read -ra new_words <<<"$new_phrase"

wait_for enabled 344 558 || fail "Continue on the recovery-phrase screen stayed disabled"
click_to 540 586 build1_frame10
x=259
for i in 3 6 8 11; do            # the check asks for words 4, 7, 9 and 12
  type_at "$x" 368 "${new_words[$i]}"
  x=$((x + 200))
done
wait_for enabled 344 433 || fail "the backup check did not accept the four words"
click_to 540 461 build_frame6
stop_app

# --- 2. a restored wallet -------------------------------------------------------------------------------------

step "run 2: $bob registers by restoring the test phrase"
start_app
register_up_to_choice "$bob" "$bob_password"
click_to 750 384 build1_frame2   # "restore"
for n in $(seq 0 11); do
  type_at $((259 + 200 * (n % 4))) $((334 + 60 * (n / 4))) "${test_words[$n]}"
done
wait_for enabled 344 548 || fail "Recover stayed disabled with the 12 words typed"
click_to 540 576 build_frame6
stop_app

# --- 3. the store ---------------------------------------------------------------------------------------------

step "the store holds both profiles"
for f in encryption_key.key user_data.json; do
  [ "$(stat -c %a "$data/$f")" = 600 ] || fail "$f is not readable by its owner only"
done
(cd "$data" &&
  ALICE=$alice ALICE_PASSWORD=$alice_password ALICE_PHRASE=$new_phrase BOB=$bob BOB_PASSWORD=$bob_password \
    /usr/bin/python3 - <<'PY'
import json
import os
import sys

from cryptography.fernet import Fernet

key = open("encryption_key.key", "rb").read()
store = json.loads(Fernet(key).decrypt(open("user_data.json", "rb").read()))

problems = []
if list(store) != ["registered_user"]:
    problems.append("the store's members are %s, not just registered_user" % list(store))
users = store.get("registered_user", {})
expected = {
    os.environ["ALICE"]: (os.environ["ALICE_PASSWORD"], os.environ["ALICE_PHRASE"]),
    os.environ["BOB"]: (os.environ["BOB_PASSWORD"], os.environ["TEST_MNEMONIC"]),
}
if list(users) != list(expected):
    problems.append("the profiles are %s, expected %s in this order" % (list(users), list(expected)))
for name, (password, phrase) in expected.items():
    profile = users.get(name, {})
    if list(profile) != ["password", "mnemonic", "private_key", "address", "tokens"]:
        problems.append("%s's members are %s" % (name, list(profile)))
    if profile.get("password") != password:
        problems.append("%s's password is not the one typed" % name)
    if profile.get("mnemonic") != phrase:
        problems.append("%s's recovery phrase is not the one copied or typed" % name)
    if profile.get("tokens") != {}:
        problems.append("%s's tokens are not an empty object" % name)
for p in problems:
    print("FAIL: " + p, file=sys.stderr)
if problems:
    sys.exit(1)
json.dump([{k: users[n][k] for k in ("mnemonic", "private_key", "address")} for n in expected], sys.stdout)
PY
) | NODE_PATH=$CORVELLE_SOURCE_DIR/tools/devnet/node_modules node -e '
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
  if (bob.address !== process.env.ACCOUNT_0_ADDRESS) problems.push(`bob: ${bob.address}, not ${process.env.ACCOUNT_0_ADDRESS}`);
  if (bob.private_key.toLowerCase() !== process.env.ACCOUNT_0_KEY.toLowerCase()) problems.push("bob: not the test key");
  for (const p of problems) console.error("FAIL: " + p);
  process.exit(problems.length ? 1 : 0);
});
' || fail "the store does not hold the two registrations"

# --- 4. a wrong password --------------------------------------------------------------------------------------

step "run 3: a wrong password for $alice"
message="Password or login is wrong!"
message_area=300x24+351+469      # the sign-in screen's message line starts at (351, 469)
text_reference "$work/message.png" "$message" "SFProDisplay Medium" 12 "#D03939" "#121212" 300x24 ||
  fail "could not draw the reference text"
start_app
region_shows "$win" "$message_area" "$work/message.png" && fail "the message shows before any sign-in"
type_at 540 335 "$alice"
type_at 500 434 "${alice_password}x"
click 540 533                    # Sign in
wait_for shows "$message" || fail "no \"$message\" on the screen on top; it shows: $(peek texts | tr '\n' '|')"
on_screen build1_frame9 || fail "a wrong password left the sign-in screen"
wait_for region_shows "$win" "$message_area" "$work/message.png" ||
  fail "the message area does not show \"$message\" in red: $(region_difference "$win" "$message_area" \
    "$work/message.png") pixels differ from the reference"

step "run 3: the exit link ends the program with status 0"
click 703 660                    # "Exit"
ended() { [ "$(awk '{print $3}' "/proc/$app_pid/stat" 2>/dev/null)" = Z ] || ! kill -0 "$app_pid" 2>/dev/null; }
wait_for ended || fail "the exit link did not end the program"
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 0 ] || fail "the program ended with status $status after the exit link"
step "passed"
