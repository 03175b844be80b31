#!/usr/bin/env bash
# Cross-builds the three macOS bundles here, from the build's own Apple branch, with Debian's
# clang and ld64.lld against the stand-in headers and .tbd stubs of tests/bundle/sysroot:
#
#   scripts/build-macos-bundles.sh [OUT]     (default build/bundle)
#
# Each architecture is configured and built in its own tree, OUT/arm64 (macOS 11.0) and
# OUT/x86_64 (macOS 10.13), whose plugins/ folder holds that slice's bundles; llvm-lipo then
# joins the slices into the universal bundles
#   OUT/FenmoorAU.component   OUT/Fenmoor.clap   OUT/Fenmoor.vst3
# laid out as the build lays them out. OUT/<arch>.log keeps each build's output. The arm64
# slices carry the linker's ad-hoc code signature, which joining leaves as it is. Each tree
# builds with FENMOOR_BUNDLE_JOBS parallel jobs (default 4).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build/bundle}"
mkdir -p "$out" && out="$(cd "$out" && pwd)"
source "$root/scripts/llvm-tool.sh"
lipo="$(llvm_tool llvm-lipo)" && llvm_tool ld64.lld >/dev/null || exit 1
command -v clang++ >/dev/null ||
  { echo "build-macos-bundles.sh: clang++ not found (package clang)" >&2; exit 1; }

archs=(arm64 x86_64)
bundles=(FenmoorAU.component Fenmoor.clap Fenmoor.vst3)
jobs="${FENMOOR_BUNDLE_JOBS:-4}"
pids=()
for arch in "${archs[@]}"; do
  mkdir -p "$out/$arch"
  (
    cmake -S "$root" -B "$out/$arch" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/tests/bundle/darwin.cmake" -DFENMOOR_MACOS_ARCHITECTURES="$arch" \
      -DFENMOOR_TESTS=OFF -DFENMOOR_TOOLS=OFF -DFENMOOR_BENCH=OFF -DFENMOOR_WERROR=ON \
      -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DFENMOOR_PLUGIN_DIR="$out/$arch/plugins" >/dev/null &&
      cmake --build "$out/$arch" -j "$jobs" --target FenmoorAU fenmoor_clap fenmoor_vst3
  ) >"$out/$arch.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!archs[@]}"; do
  if ! wait "${pids[$i]}"; then
    cat "$out/${archs[$i]}.log" >&2
    echo "build-macos-bundles.sh: the ${archs[$i]} slices do not build ($out/${archs[$i]}.log)" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] || exit 1

# Each universal bundle: the first slice's tree, its executable replaced by the joined one.
for bundle in "${bundles[@]}"; do
  first="$out/${archs[0]}/plugins/$bundle"
  executable="$(python3 -c 'import plistlib,sys; print(plistlib.load(open(sys.argv[1],"rb"))["CFBundleExecutable"])' \
    "$first/Contents/Info.plist" 2>/dev/null)" ||
    { echo "build-macos-bundles.sh: $first/Contents/Info.plist is not a readable property list" >&2; exit 1; }
  slices=()
  for arch in "${archs[@]}"; do slices+=("$out/$arch/plugins/$bundle/Contents/MacOS/$executable"); done
  rm -rf "$out/$bundle.new"
  cp -R "$first" "$out/$bundle.new" &&
    "$lipo" -create "${slices[@]}" -output "$out/$bundle.new/Contents/MacOS/$executable" ||
    { rm -rf "$out/$bundle.new"; echo "build-macos-bundles.sh: cannot join the slices of $bundle" >&2; exit 1; }
  rm -rf "${out:?}/$bundle" && mv "$out/$bundle.new" "$out/$bundle"
done
echo "macOS bundles (arm64 and x86_64): $out/FenmoorAU.component $out/Fenmoor.clap $out/Fenmoor.vst3"
