#!/usr/bin/env bash
# The main job on a fresh Debian machine: installs what is missing, builds the Linux build
# (fenmoor-render, Fenmoor.so, the Audio Unit's Linux library, the test hosts), the two
# Windows plug-ins and fenmoor-render.exe, renders the shipped example through the reverb with default controls and
# says where the result and the plug-in binaries are.
#   scripts/build.sh            everything
#   scripts/build.sh --linux    the Linux build only (no cross compilers, no wine)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

presets=(linux win64 win32)
if [ "${1:-}" = "--linux" ]; then
  presets=(linux)
  bash scripts/install-deps.sh
else
  bash scripts/install-deps.sh --all
  bash scripts/build-mingw-libs.sh  # the libraries of the Windows fenmoor-render.exe
fi

for preset in "${presets[@]}"; do
  echo "== building $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -- -k 0 >/dev/null
done

bash scripts/render-example.sh "$root/build/linux"
