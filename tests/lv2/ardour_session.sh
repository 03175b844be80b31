#!/usr/bin/env bash
# Ardour 7, headless (ardour7-lua on its Dummy backend), with the LV2 bundle: a session with an
# impulse through Fenmoor is exported, saved, loaded again by a new process and exported again.
# Both exports must carry the reverb and agree to within 1e-6 per sample: Ardour's process
# draws the near-silence noise seeds from its own rand, which these exports leave at about
# 1e-7, far below any sound. Skipped (77) when ardour7-lua is missing.
#   ardour_session.sh BUNDLE
set -u
bundle=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
command -v ardour7-lua >/dev/null || { echo "skipped: ardour7-lua is not installed"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lv2" "$work/config/ardour7/scripts" "$work/config/ardour7/export" "$work/home" \
         "$work/first" "$work/second"
ln -s "$bundle" "$work/lv2/fenmoor.lv2"
cp "$here/ardour/impulse.lua" "$work/config/ardour7/scripts/fenmoor_test_impulse.lua"
cp "$here/ardour/float-wav.preset" "$work/config/ardour7/export/"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
       LV2_PATH="$work/lv2" SESSION_DIR="$work/session"

# Ardour 7's headless process now and then aborts (SIGABRT from the C library's heap checks:
# "double free or corruption", "munmap_chunk(): invalid pointer"), mostly in its teardown after
# "Butler drops pool trash"; a session with Ardour's own bundled reverb instead of Fenmoor does
# the same, about one run in eight. Such a run is tried again from the start, at most three
# times, and its last lines are shown; any other failure fails at once.
ardour() {  # ardour SCRIPT EXPORT_DIR [FOLDER TO CLEAR BEFORE A RETRY]
  local attempt status
  for attempt in 1 2 3; do
    EXPORT_DIR="$2" timeout 120 ardour7-lua "$here/ardour/$1" >"$work/$1.log" 2>&1
    status=$?
    if [ "$status" -eq 134 ] && [ "$attempt" -lt 3 ]; then
      echo "note: ardour7-lua $1 aborted; trying again. Its last lines:"
      tail -n 3 "$work/$1.log" | sed 's/^/    /'
      rm -rf "$2"/* ${3:+"$3"}
      continue
    fi
    break
  done
  if [ "$status" -ne 0 ] || grep -q '^Error' "$work/$1.log"; then
    echo "FAILED: ardour7-lua $1 (exit $status):"; cat "$work/$1.log"; exit 1
  fi
}
ardour create.lua "$work/first" "$work/session"
ardour reload.lua "$work/second"

first=$(ls "$work"/first/*.wav 2>/dev/null | head -n 1)
second=$(ls "$work"/second/*.wav 2>/dev/null | head -n 1)
[ -n "$first" ] && [ -n "$second" ] || { echo "FAILED: an export wrote no file"; exit 1; }
# One second of stereo 32-bit float: the data chunk ends the file.
bytes=$((48000 * 2 * 4))
samples() { tail -c "$bytes" "$1" | od -An -v -f -w4; }
result=$(paste <(samples "$first") <(samples "$second") | awk '
  { d = $1 - $2; if (d < 0) d = -d; if (d > worst) worst = d
    if (NR > 9600) { tail += $1 * $1; n++ } }   # after the first 0.1 s
  END { printf "%d %g %g\n", NR, worst, sqrt(tail / n) }')
read -r count worst tail_rms <<<"$result"
echo "samples $count, largest difference $worst, tail RMS $tail_rms"
failures=0
[ "$count" -eq 96000 ] || { echo "FAILED: $count samples, not 96000"; failures=1; }
awk -v w="$worst" 'BEGIN { exit !(w < 1e-6) }' ||
  { echo "FAILED: the reloaded session sounds different"; failures=1; }
awk -v r="$tail_rms" 'BEGIN { exit !(r > 1e-4) }' ||
  { echo "FAILED: no reverb tail in the export"; failures=1; }
[ "$failures" -eq 0 ] && echo "ok: Ardour renders the same after saving and reloading"
exit "$failures"
