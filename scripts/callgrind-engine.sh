#!/usr/bin/env bash
# Instructions per frame of the engine, counted by callgrind (stable on a noisy machine).
#
#   scripts/callgrind-engine.sh [DRIVER]                  the table of cases and the targets
#   scripts/callgrind-engine.sh --annotate CASE [DRIVER]  where one case's instructions go,
#                                                         per function and per source line
#
# DRIVER is a built fenmoor-engine-driver. Without it the driver is built (Release with -g, which
# changes no generated code) in $FENMOOR_CALLGRIND_BUILD, default /tmp/build-callgrind.
# Each case runs twice, FRAMES1 and FRAMES2 frames (defaults 49152 and 147456, whole blocks), so
# that start-up cost cancels: per frame = (Ir(FRAMES2) - Ir(FRAMES1)) / (FRAMES2 - FRAMES1).
# Only the plug-in's own work is counted: each processing call with the settings it takes
# (CaseRunner::processBlock), not the driver's buffers and cursors around it.
# A stereo frame is one sample of each channel (the VST engine, or a stereo Audio Unit stream:
# two kernels side by side, as the unit runs them); the mono kernel's frame is one sample.
set -euo pipefail
shopt -s inherit_errexit  # a failed run inside $(...) stops the script

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
frames1=${FRAMES1:-49152}
frames2=${FRAMES2:-147456}

annotate_case=""
if [ "${1:-}" = "--annotate" ]; then
  [ "$#" -ge 2 ] || { echo "usage: $0 --annotate CASE [DRIVER]" >&2; exit 2; }
  annotate_case=$2
  shift 2
fi

driver=${1:-}
if [ -z "$driver" ]; then
  build=${FENMOOR_CALLGRIND_BUILD:-/tmp/build-callgrind}
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g \
    -DFENMOOR_TESTS=OFF -DFENMOOR_TOOLS=OFF -DFENMOOR_PLUGIN_DIR="$build/plugins" >/dev/null
  cmake --build "$build" --target fenmoor-engine-driver >/dev/null
  driver=$build/bench/fenmoor-engine-driver
fi
[ -x "$driver" ] || { echo "no driver at $driver" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions of the plug-in's own work in one run of the driver (its processing calls, the
# settings taken at each call included; not the driver's buffers and cursors):
# run_ir CASE FRAMES [extra valgrind options].
run_ir() {
  local name=$1 frames=$2 out
  shift 2
  out="$work/$(echo "$name" | tr / _).$frames.out"
  valgrind -q --tool=callgrind --callgrind-out-file="$out" \
    --toggle-collect='fenmoor::bench::CaseRunner::processBlock*' "$@" \
    "$driver" "$name" "$frames" >"$out.log" 2>&1 ||
    { echo "callgrind failed on $name ($frames frames):" >&2; cat "$out.log" >&2; exit 1; }
  awk '/^(summary|totals):/ { print $2; exit }' "$out"
}

if [ -n "$annotate_case" ]; then
  out="$work/annotate.out"
  valgrind -q --tool=callgrind --dump-instr=yes --callgrind-out-file="$out" \
    "$driver" "$annotate_case" "$frames2"
  callgrind_annotate --auto=yes --inclusive=no "$out"
  exit 0
fi

per_frame() {
  local ir1 ir2
  ir1=$(run_ir "$1" "$frames1")
  ir2=$(run_ir "$1" "$frames2")
  awk -v a="$ir1" -v b="$ir2" -v n1="$frames1" -v n2="$frames2" \
    'BEGIN { printf "%.1f", (b - a) / (n2 - n1) }'
}

cases=(
  "48000 default|stereo/48000/default/noise/hardware"
  "48000 Distnce 1|stereo/48000/distance1/noise/hardware"
  "96000 default|stereo/96000/default/noise/hardware"
  "96000 Distnce 1|stereo/96000/distance1/noise/hardware"
  "44100 default|stereo/44100/default/noise/hardware"
  "192000 default|stereo/192000/default/noise/hardware"
  "48000 silent tail|stereo/48000/default/tail/hardware"
  "48000 mono kernel|mono/48000/default/noise"
  "48000 AU stereo stream|au-stereo/48000/default/noise"
  "96000 AU stereo stream|au-stereo/96000/default/noise"
  "48000 default, software path|stereo/48000/default/noise/software"
  "48000 block 256|stereo/48000/default/noise/hardware/block256"
  "48000 block 16|stereo/48000/default/noise/hardware/block16"
  "48000 block 1|stereo/48000/default/noise/hardware/block1"
)

printf '%-30s %12s  %s\n' "case" "Ir/frame" "driver case"
declare -A ir
for entry in "${cases[@]}"; do
  label=${entry%%|*}
  name=${entry#*|}
  ir[$label]=$(per_frame "$name")
  printf '%-30s %12s  %s\n' "$label" "${ir[$label]}" "$name"
done
path=$(sed -n 's/.* path=\([a-z-]*\).*/\1/p' "$work/stereo_48000_default_noise_hardware.$frames1.out.log")
echo "fused path of the hardware cases under valgrind: $path"

echo
# The goals, in instructions. The rate and block rows are goals for time; their instruction
# ratios are shown beside them (per second of audio: Ir per frame times the frames of a second).
verdict() { awk -v v="$1" -v t="$2" 'BEGIN { print (v <= t) ? "met" : "MISSED" }'; }
ratio() { awk -v a="$1" -v b="$2" -v k="$3" 'BEGIN { printf "%.3f", k * a / b }'; }
row() { printf '%-58s %8s  goal <= %-5s %s\n' "$1" "$2" "$3" "$(verdict "$2" "$3")"; }
row "Ir per stereo frame, 48000 default, block 256" "${ir[48000 block 256]}" 250
row "Ir per stereo frame, 48000 Distnce 1" "${ir[48000 Distnce 1]}" 420
row "Ir per second of audio, 96000 / 48000" "$(ratio "${ir[96000 default]}" "${ir[48000 default]}" 2)" 1.25
row "Ir per second of audio, 192000 / 48000" "$(ratio "${ir[192000 default]}" "${ir[48000 default]}" 4)" 1.60
row "Ir per frame, block 16 / block 256" "$(ratio "${ir[48000 block 16]}" "${ir[48000 block 256]}" 1)" 1.05
row "Ir per frame, block 1 / block 256" "$(ratio "${ir[48000 block 1]}" "${ir[48000 block 256]}" 1)" 1.60
row "Ir, Audio Unit stereo stream / VST engine, 48000 default" \
  "$(ratio "${ir[48000 AU stereo stream]}" "${ir[48000 default]}" 1)" 1.10
# One kernel alone no dearer than the 391.1 it cost before kernels ran side by side.
row "Ir per mono frame, one Audio Unit kernel, 48000 default" "${ir[48000 mono kernel]}" 391.1
