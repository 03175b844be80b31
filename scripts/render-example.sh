#!/usr/bin/env bash
# Renders the shipped example sound through fenmoor-render with the VST plug-in's default
# controls and says where the result and the plug-in binaries are.
#   scripts/render-example.sh [BUILD_FOLDER]     default: build/linux
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/linux}"
render="$build/bin/fenmoor-render"
if [ ! -x "$render" ]; then
  echo "render-example: no $render; build first (cmake --preset linux && cmake --build --preset linux)" >&2
  exit 2
fi
mkdir -p "$root/build/example"
result="$root/build/example/dry-fenmoor.wav"
"$render" --force "$root/examples/dry.wav" "$result"
echo "dry sound:   $root/examples/dry.wav"
echo "with reverb: $result"
# The build's plug-in folder (FENMOOR_PLUGIN_DIR), build/plugins unless configured otherwise.
plugins="$(sed -n 's/^FENMOOR_PLUGIN_DIR:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)"
plugins="${plugins:-$root/build/plugins}"
if [ -d "$plugins" ] && [ -n "$(ls -A "$plugins")" ]; then
  echo "plug-in binaries in $plugins:"
  ls -l "$plugins" | sed -n '2,$p' | sed 's/^/  /'
else
  echo "plug-in binaries: $plugins (nothing built there yet)"
fi
