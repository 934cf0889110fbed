#!/usr/bin/env bash
# scripts/run and its data folder (CORVELLE_DATA): a folder the script makes is its owner's alone (0700); one
# that exists already keeps its mode, with one line on standard error when its group or others may read it. The
# script runs as it is, from a copy in a stand-in checkout whose set-up, build, development network and wallet
# only do what the script needs of them (the wallet writes down the folder it was started in).
set -euo pipefail
# shellcheck disable=SC1091
. "$(dirname "$0")/lib/checkout.sh"
stand_in "$tree/build/src/corvelle" 'pwd >"$RECORD"'
echo '{}' >"$work/settings.json"

# Runs the script with the data folder $2; $1 is "settings" (a settings file is given) or "devnet".
run() {
  local settings=()
  [ "$1" = settings ] && settings=("CORVELLE_SETTINGS=$work/settings.json")
  rm -f "$work/record"
  (umask 022 && "${clean_env[@]}" RECORD="$work/record" CORVELLE_DATA="$2" "${settings[@]}" bash "$tree/scripts/run" \
    >"$work/out" 2>"$work/err") ||
    fail "$1 $2: the script failed: $(cat "$work/err")"
  [ "$(cat "$work/record" 2>/dev/null)" = "$2" ] || fail "$1 $2: the wallet did not start in its data folder"
}

for branch in settings devnet; do
  # A folder the script makes, its parents included, whatever the umask.
  data=$work/$branch/new/data
  run "$branch" "$data"
  [ "$(stat -c %a "$data")" = 700 ] || fail "$branch: a new data folder has mode $(stat -c %a "$data")"
  [ ! -s "$work/err" ] || fail "$branch: a new data folder: $(cat "$work/err")"

  # Folders that exist: mode before (and after), and whether a line is due.
  for case in 755:1 750:1 704:1 2770:1 711:0 700:0 2700:0; do
    mode=${case%:*}
    data=$work/$branch/existing-$mode
    mkdir -p "$data"
    chmod "$mode" "$data"
    run "$branch" "$data"
    [ "$(stat -c %a "$data")" = "$mode" ] || fail "$branch: mode $mode became $(stat -c %a "$data")"
    lines=$(grep -c 'data folder' "$work/err" || true)
    if [ "${case#*:}" = 1 ]; then
      [ "$lines" = 1 ] && grep -q -- "$data may be read by its group or others (mode $mode)" "$work/err" ||
        fail "$branch: mode $mode: expected one line naming the folder, got: $(cat "$work/err")"
    else
      [ "$lines" = 0 ] || fail "$branch: mode $mode: $(cat "$work/err")"
    fi
  done
done
[ $status = 0 ] && echo "scripts/run: data folder modes as expected"
exit $status
