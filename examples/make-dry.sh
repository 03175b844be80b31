#!/usr/bin/env bash
# Rebuilds examples/dry.wav from examples/synth_dry.cpp (the same bytes on every machine).
#   examples/make-dry.sh [OUTPUT]     default: examples/dry.wav
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/dry.wav}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"${CXX:-c++}" -std=c++17 -O2 -ffp-contract=off -o "$work/synth_dry" "$here/synth_dry.cpp"
"$work/synth_dry" "$work/dry.wav"
mv -f "$work/dry.wav" "$out"
echo "wrote $out"
