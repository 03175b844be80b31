#!/usr/bin/env bash
# Ardour 7 with the VST3 bundle: its scanner finds the reverb, and a headless session (Dummy
# backend) renders an impulse through it, which must match the effect's own response. Runs
# with a private home, configuration and cache; exit 77 (skipped) when Ardour is not installed.
#   ardour_render.sh BUNDLE COMPARE_PROGRAM     (FENMOOR_KEEP=1 keeps the work folder)
set -u
bundle=$(readlink -f "$1")
compare=$2
here=$(cd "$(dirname "$0")" && pwd)
scanner=/usr/lib/ardour7/ardour-vst3-scanner
lua=$(command -v ardour7-lua || true)
if [ ! -x "$scanner" ] || [ -z "$lua" ]; then
  echo "Ardour 7 is not installed (scripts/install-deps.sh --all): skipped"
  exit 77
fi

work=$(mktemp -d)
trap '[ -n "${FENMOOR_KEEP:-}" ] || rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME/.vst3" "$XDG_CONFIG_HOME/ardour7/scripts" "$XDG_CONFIG_HOME/ardour7/export" "$work/export"
# A copy of the Linux part in the user's VST3 folder, where Ardour looks, dated a minute back:
# Ardour trusts its scanner's cache only when the cache is newer than the binary.
mkdir -p "$HOME/.vst3/Fenmoor.vst3/Contents"
cp -r "$bundle/Contents/Resources" "$bundle/Contents/$(uname -m)-linux" "$HOME/.vst3/Fenmoor.vst3/Contents/"
find "$HOME/.vst3" -exec touch -d "1 minute ago" {} +
cp "$here/ardour/impulse.lua" "$XDG_CONFIG_HOME/ardour7/scripts/fenmoor_test_impulse.lua"
cp "$here/ardour/fenmoor-float.preset" "$XDG_CONFIG_HOME/ardour7/export/"

failures=0
scan=$(LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 "$scanner" -v "$HOME/.vst3/Fenmoor.vst3" 2>&1)
if printf '%s\n' "$scan" | grep -q "Found Plugin: Fenmoor" &&
   printf '%s\n' "$scan" | grep -q 'uid="565354666E6D7266656E6D6F6F720000" name="Fenmoor" vendor="larkspire" category="Fx|Reverb"' &&
   printf '%s\n' "$scan" | grep -q 'n_inputs="2" n_outputs="2"'; then
  echo "ok: the scanner lists Fenmoor, stereo, under its class identifier"
else
  echo "FAILED: the scanner's report:"
  printf '%s\n' "$scan"
  failures=$((failures + 1))
fi

out=$(cd "$work" && timeout 240 "$lua" "$here/ardour/render_session.lua" "$work/session" "$work/export" 48000 2>&1)
if ! printf '%s\n' "$out" | grep -q '^exported$' || [ ! -f "$work/export/impulse.wav" ]; then
  echo "FAILED: the headless session did not export:"
  printf '%s\n' "$out" | grep -v "encoder is not available"
  exit 1
fi
"$compare" "$work/export/impulse.wav" || failures=$((failures + 1))
[ "$failures" -eq 0 ]
