#!/usr/bin/env bash
# A state saved in one stereo format loads in the others unchanged and sounds the same: values
# no step rounds to (Predlay between two whole indices) set in the VST 2.4 plug-in, its chunk
# loaded into the CLAP plug-in, the CLAP state into the VST3 bundle, the VST3 state back into the
# VST 2.4 plug-in. Every state is the same 24 bytes and every render the same file.
#   state_across_formats.sh VSTHOST VST CLAPHOST CLAP VST3HOST VST3 INPUT.wav
set -euo pipefail
[ "$#" -eq 7 ] || { echo "usage: state_across_formats.sh VSTHOST VST CLAPHOST CLAP VST3HOST VST3 IN" >&2; exit 2; }
vsthost=$1 vst=$2 claphost=$3 clap=$4 vst3host=$5 vst3=$6 input=$7
work=$(mktemp -d "${TMPDIR:-/tmp}/fenmoor-states.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

"$vsthost" render "$vst" "$input" vst.wav --set 0=0.123456 --set 1=0.61 --set 2=0.3999 \
  --set 3=0.5432109 --set 4=0.271828 --set 5=0.777777 --save-chunk vst.state >/dev/null
"$claphost" render "$clap" "$input" clap.wav --state vst.state --save-state clap.state >/dev/null
"$vst3host" render "$vst3" "$input" vst3.wav --state clap.state --save-state vst3.state >/dev/null
"$vsthost" render "$vst" "$input" back.wav --chunk vst3.state >/dev/null
"$vsthost" render "$vst" "$input" default.wav >/dev/null

status=0
[ "$(stat -c %s vst.state)" -eq 24 ] || { echo "FAILED: the VST 2.4 chunk is not 24 bytes"; status=1; }
for f in clap.state vst3.state; do
  cmp -s vst.state "$f" || { echo "FAILED: $f differs from the VST 2.4 chunk"; status=1; }
done
for f in clap.wav vst3.wav back.wav; do
  cmp -s vst.wav "$f" || { echo "FAILED: $f sounds different from vst.wav"; status=1; }
done
cmp -s vst.wav default.wav && { echo "FAILED: the state made no difference to the sound"; status=1; }
[ "$status" -eq 0 ] && echo "the state moves unchanged between VST 2.4, CLAP and VST3, and sounds the same"
exit "$status"
