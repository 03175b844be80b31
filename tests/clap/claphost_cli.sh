#!/usr/bin/env bash
# fenmoor-claphost from the command line: the listing, a state saved after set-up renders what
# the set-up renders, a change at a frame changes the sound, and errors give one line and
# exit 1 without an output file.
#   claphost_cli.sh HOST PLUGIN INPUT.wav
set -u
host=$1 plugin=$2 input=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

info=$("$host" info "$plugin") || fail "info exited $?"
grep -q '^id: com.larkspire.fenmoor$' <<<"$info" || fail "info: no id line in: $info"
[ "$(grep -c '^param ' <<<"$info")" -eq 6 ] || fail "info: not six parameters in: $info"

"$host" render "$plugin" "$input" "$work/set.wav" --set 3=0.3 --set 0=2 \
  --save-state "$work/state.bin" --block 300 || fail "render with --set exited $?"
[ "$(stat -c %s "$work/state.bin")" -eq 24 ] || fail "the saved state is not 24 bytes"
"$host" render "$plugin" "$input" "$work/state.wav" --state "$work/state.bin" ||
  fail "render with --state exited $?"
cmp -s "$work/set.wav" "$work/state.wav" || fail "the saved state renders differently"
"$host" render "$plugin" "$input" "$work/at.wav" --state "$work/state.bin" --at 1000:4=0 ||
  fail "render with --at exited $?"
cmp -s "$work/set.wav" "$work/at.wav" && fail "a change at frame 1000 changed nothing"

check_error() {  # check_error WHAT ARGS...
  local what=$1
  shift
  err=$("$host" "$@" 2>&1 >/dev/null)
  status=$?
  [ "$status" -eq 1 ] || fail "$what: exit $status, not 1"
  [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || fail "$what: not one line: $err"
  [ ! -e "$work/bad.wav" ] || fail "$what: left an output file"
}
check_error "missing plug-in" render "$work/none.clap" "$input" "$work/bad.wav"
check_error "not a CLAP file" render "$input" "$input" "$work/bad.wav"
check_error "bad --at" render "$plugin" "$input" "$work/bad.wav" --at 4=0.5
check_error "short state" render "$plugin" "$input" "$work/bad.wav" --state <(printf 'abc')
check_error "output over input" render "$plugin" "$input" "$input"

[ "$failures" -eq 0 ] && echo "claphost_cli: ok"
[ "$failures" -eq 0 ]
