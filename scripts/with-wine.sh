#!/usr/bin/env bash
# Runs a command with a fresh, private wine prefix under a temporary folder.
#
# The wine server and wine's service processes start here, before the command, with their
# standard input, output and error on /dev/null: started inside a test runner they would
# inherit its output pipe and hold it open. The server is stopped and the prefix removed when
# the command ends, however it ends.
#   scripts/with-wine.sh ctest --preset win64
set -euo pipefail

if [ "$#" -eq 0 ]; then
  echo "with-wine.sh: usage: with-wine.sh COMMAND [ARGUMENTS...]" >&2
  exit 2
fi
command -v wineserver >/dev/null 2>&1 && command -v wineboot >/dev/null 2>&1 || {
  echo "with-wine.sh: wine is not installed (scripts/install-deps.sh --all installs it)" >&2
  exit 1
}

prefix_root=$(mktemp -d "${TMPDIR:-/tmp}/fenmoor-wine.XXXXXX")
export WINEPREFIX="$prefix_root/prefix"
mkdir -p "$WINEPREFIX"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer prompts

cleanup() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  wineserver -w </dev/null >/dev/null 2>&1 || true
  rm -rf "$prefix_root"
}
trap cleanup EXIT

wineserver -p </dev/null >/dev/null 2>&1
wineboot -i </dev/null >/dev/null 2>&1

status=0
"$@" || status=$?
exit "$status"
