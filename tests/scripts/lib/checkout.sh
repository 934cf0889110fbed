# shellcheck shell=bash
# A stand-in checkout for tests of scripts/run, sourced by each: the script as it is, copied into a checkout whose
# set-up, build, development network and wallet are stand-ins that only do what a test needs of them.
#
# Sourcing it makes `work` (a temporary folder, removed on exit) with the checkout in `tree`, a stand-in cmake in
# $work/bin and an empty home in $work/home. The stand-in network's start writes the settings and the phrase the
# script reads; its stop and the wallet do nothing until a test replaces them (stand_in FILE SCRIPT).
source_dir=${CORVELLE_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tree=$work/checkout
mkdir -p "$tree/scripts" "$tree/build/src" "$tree/tools/devnet" "$work/bin" "$work/home"
cp "$source_dir/scripts/run" "$tree/scripts/run"
# Writes FILE as a shell script of the one line SCRIPT.
stand_in() {
  printf '#!/bin/sh\n%s\n' "$2" >"$1"
  chmod 755 "$1"
}
stand_in "$tree/scripts/setup" ':'
stand_in "$work/bin/cmake" ':'
stand_in "$tree/build/src/corvelle" ':'
start_files='mkdir -p "$1" && echo "{}" >"$1/settings.json" && echo "TEST_MNEMONIC=test words" >"$1/devnet.env"'
stand_in "$tree/tools/devnet/start" "$start_files"
stand_in "$tree/tools/devnet/stop" ':'

status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

# The start of a command line that runs the script with nothing of the caller's environment but what is given
# here and after it (NAME=VALUE ... bash "$tree/scripts/run").
clean_env=(env -i HOME="$work/home" PATH="$work/bin:/usr/bin:/bin" DISPLAY=:0)
