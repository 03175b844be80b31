#!/usr/bin/env bash
# fenmoor-render through the VST 3 bundle gives the same file as the linked engine, for the
# default controls and for odd stored values (a Predlay between two whole indices).
#   render_bundle.sh FENMOOR_RENDER BUNDLE INPUT.wav
set -u
render=$1 bundle=$2 input=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
compare() {  # compare NAME OPTIONS...
  local name=$1
  shift
  "$render" -q "$@" --tail 0.5 "$input" "$work/$name-linked.wav" || { echo "FAILED: $name: linked render"; failures=$((failures + 1)); return; }
  "$render" -q "$@" --tail 0.5 --plugin "$bundle" "$input" "$work/$name-bundle.wav" || { echo "FAILED: $name: bundle render"; failures=$((failures + 1)); return; }
  if cmp -s "$work/$name-linked.wav" "$work/$name-bundle.wav"; then
    echo "ok: $name"
  else
    echo "FAILED: $name: the bundle's render differs from the linked engine's"
    failures=$((failures + 1))
  fi
}
compare defaults
compare odd-values --vst-values 0.123,0.61,0.3999,0.5432109,0.271828,0.777777 --block 300
[ "$failures" -eq 0 ]
