#!/usr/bin/env bash
# Runs the macOS bundles' own code through the test hosts: each bundle's x86_64 slice natively
# (the linux build's test programs) and its arm64 slice under qemu-aarch64 (the arm64-gcc
# build's). Run after tests/bundle/check_bundle.sh has made the bundles in build/bundle and
# both presets have built; a missing bundle, test program or qemu fails, never skips, and so
# does a run that takes more than ten minutes (a hang).
#
#   tests/macho/run_bundles.sh
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bundles="$root/build/bundle"
logs="$root/build/macho-logs"
mkdir -p "$logs"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

qemu="$(command -v qemu-aarch64 || true)"
[ -n "$qemu" ] || fail "qemu-aarch64 not found (package qemu-user)"

# bundle -> its test program
declare -A program=([FenmoorAU.component]=au [Fenmoor.clap]=clap [Fenmoor.vst3]=vst3)
for bundle in FenmoorAU.component Fenmoor.clap Fenmoor.vst3; do
  if [ ! -d "$bundles/$bundle" ]; then
    fail "$bundle: no bundle at $bundles/$bundle (tests/bundle/check_bundle.sh makes it)"
    continue
  fi
  for slice in x86_64 arm64; do
    case "$slice" in
      x86_64) build=linux; run=() ;;
      # Debian's arm64 runtimes where installed (multiarch), else the cross sysroot's.
      arm64) build=arm64-gcc; run=("$qemu")
             [ -e /lib/ld-linux-aarch64.so.1 ] || run+=(-L /usr/aarch64-linux-gnu) ;;
    esac
    tests="$root/build/$build/tests/macho/fenmoor-macho-${program[$bundle]}-tests"
    log="$logs/${program[$bundle]}-$slice.log"
    if [ ! -x "$tests" ]; then
      fail "$bundle ($slice): no test program $tests (build the $build preset)"
    elif [ "$slice" = arm64 ] && [ -z "$qemu" ]; then
      fail "$bundle ($slice): cannot run without qemu-aarch64"
    elif timeout 600 "${run[@]}" "$tests" >"$log" 2>&1; then
      echo "ok: $bundle ($slice): $(grep -E '^\[  PASSED  \]' "$log")"
    else
      grep -E -A4 "Failure|FAILED|Aborted|Segmentation" "$log" | head -60
      fail "$bundle ($slice): its code failed the tests (log: $log)"
    fi
  done
done

[ "$failures" -eq 0 ] || { echo "macOS bundle code: $failures failures"; exit 1; }
echo "macOS bundle code: every bundle's x86_64 and arm64 slice passed through the test hosts"
