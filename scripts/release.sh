#!/usr/bin/env bash
# Builds, tests and writes the release files into build/release/, with SHA256SUMS beside them:
#   fenmoor-VERSION-windows-setup.exe   installer (NSIS): both Windows plug-ins, fenmoor-render.exe
#                                       (on PATH if chosen), uninstaller
#   fenmoor-VERSION-windows.zip         the same files, for copying by hand
#   fenmoor-VERSION-linux-x86_64.tar.gz the Linux plug-ins, fenmoor-render, fenmoor-analyze
#                                       and install.sh
#   fenmoor_VERSION_amd64.deb           the Debian package
#   fenmoor-VERSION-linux-aarch64.tar.gz the same for 64-bit ARM Linux (the arm64-gcc build)
#   fenmoor_VERSION_arm64.deb           and its Debian package
#   fenmoor-VERSION-macos.zip           the universal Audio Unit, CLAP and VST3 bundles
#   fenmoor-VERSION-manual.html         the manual
# Every format that the build made is packaged; the version is the one line of VERSION. The
# macOS bundles are the ones scripts/build-macos-bundles.sh cross-builds into build/bundle/
# (the bundle check builds and checks them there).
#   scripts/release.sh              build, run every test, package
#   scripts/release.sh --no-test    build and package (scripts/test.sh has just tested)
#   scripts/release.sh --no-build   package what build/ holds (build/plugins, build/bundle)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

do_build=1
do_test=1
for arg in "$@"; do
  case "$arg" in
    --no-test) do_test=0 ;;
    --no-build) do_build=0; do_test=0 ;;
    *) echo "release.sh: unknown option '$arg'" >&2; exit 2 ;;
  esac
done

version=$(head -n 1 VERSION)
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "release.sh: VERSION holds '$version', not X.Y.Z" >&2; exit 1; }

if [ "$do_test" -eq 1 ]; then
  bash scripts/test.sh
elif [ "$do_build" -eq 1 ]; then
  bash scripts/install-deps.sh --all
  bash scripts/build-mingw-libs.sh
  for preset in linux win64 win32 arm64-gcc; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" >/dev/null
  done
  bash scripts/build-macos-bundles.sh >/dev/null
fi

plugins="$root/build/plugins"
render="$root/build/linux/bin/fenmoor-render"
macos_bundles="$root/build/bundle"
analyze="$root/build/linux/bin/fenmoor-analyze"
out="$root/build/release"
stage="$root/build/release-stage"
rm -rf "$out" "$stage"
mkdir -p "$out" "$stage"

need() { [ -e "$1" ] || { echo "release.sh: $1 is missing (build first)" >&2; exit 1; }; }
need "$plugins/Fenmoor.so"
need "$plugins/Fenmoor64.dll"
need "$plugins/Fenmoor32.dll"
need "$root/build/win64/bin/fenmoor-render.exe"
need "$render"
for bundle in FenmoorAU.component Fenmoor.clap Fenmoor.vst3; do need "$macos_bundles/$bundle"; done
need "$analyze"
# The 64-bit ARM build: its plug-ins and tools, run here under qemu where a step runs them.
arm_build="$root/build/arm64-gcc"
for file in plugins/Fenmoor.so plugins/fenmoor.lv2 bin/fenmoor-render bin/fenmoor-analyze; do
  need "$arm_build/$file"
done

# Copies a plug-in file or bundle and strips its symbols: users get the same code, smaller.
strip_copy() {  # strip_copy SOURCE DEST STRIP-TOOL
  mkdir -p "$(dirname "$2")"
  cp -R "$1" "$2"
  find "$2" -type f \( -name '*.so' -o -name '*.dll' -o -name '*.clap' -o -name '*.vst3' -o -perm -u+x \) \
    -exec "$3" --strip-unneeded --remove-section=.comment {} \; 2>/dev/null || true
}

# --- The manual ----------------------------------------------------------------------------
manual="$out/fenmoor-$version-manual.html"
bash scripts/manual.sh "$version" "$manual"

# --- Windows ----------------------------------------------------------------------------------
win="$stage/windows"
strip_copy "$plugins/Fenmoor64.dll" "$win/vst2/Fenmoor64.dll" x86_64-w64-mingw32-strip
strip_copy "$plugins/Fenmoor32.dll" "$win/vst2/Fenmoor32.dll" i686-w64-mingw32-strip
nsis_defs=()
if [ -e "$plugins/win64/Fenmoor.clap" ] && [ -e "$plugins/win32/Fenmoor.clap" ]; then
  strip_copy "$plugins/win64/Fenmoor.clap" "$win/clap/x64/Fenmoor.clap" x86_64-w64-mingw32-strip
  strip_copy "$plugins/win32/Fenmoor.clap" "$win/clap/x86/Fenmoor.clap" i686-w64-mingw32-strip
  nsis_defs+=(-DWITH_CLAP)
fi
if [ -d "$plugins/Fenmoor.vst3/Contents/x86_64-win" ]; then
  mkdir -p "$win/vst3/Fenmoor.vst3/Contents"
  for part in x86_64-win x86-win Resources; do
    [ -e "$plugins/Fenmoor.vst3/Contents/$part" ] &&
      cp -R "$plugins/Fenmoor.vst3/Contents/$part" "$win/vst3/Fenmoor.vst3/Contents/"
  done
  nsis_defs+=(-DWITH_VST3)
fi
strip_copy "$root/build/win64/bin/fenmoor-render.exe" "$win/tools/fenmoor-render.exe" x86_64-w64-mingw32-strip
cp packaging/windows/README.txt "$win/README.txt"
cp "$manual" "$win/Fenmoor manual.html"
makensis -V2 -DVERSION="$version" -DSTAGE="$win" -DOUTFILE="$out/fenmoor-$version-windows-setup.exe" \
  "${nsis_defs[@]}" packaging/windows/fenmoor.nsi >/dev/null
(cd "$win" && zip -q -X -r "$out/fenmoor-$version-windows.zip" .)

# --- Linux: the tarball and the Debian package, for each processor -----------------------------
# linux_release MACHINE DEBIAN-ARCH PLUGINS BIN TOOL-PREFIX [EMULATOR...]
#   MACHINE names the tarball and the VST3 bundle's folder (x86_64, aarch64); TOOL-PREFIX is
#   the binutils prefix for that machine ("" or aarch64-linux-gnu-); EMULATOR runs its programs.
linux_release() {
  local machine=$1 debarch=$2 plugins=$3 bin=$4 tools=$5
  shift 5
  local run=("$@")
  local name="fenmoor-$version-linux-$machine"
  local lin="$stage/$name"
  strip_copy "$plugins/Fenmoor.so" "$lin/vst/Fenmoor.so" "${tools}strip"
  [ -e "$plugins/Fenmoor.clap" ] && strip_copy "$plugins/Fenmoor.clap" "$lin/clap/Fenmoor.clap" "${tools}strip"
  if [ -d "$plugins/Fenmoor.vst3/Contents/$machine-linux" ]; then
    mkdir -p "$lin/vst3/Fenmoor.vst3/Contents"
    for part in "$machine-linux" Resources; do
      [ -e "$plugins/Fenmoor.vst3/Contents/$part" ] &&
        cp -R "$plugins/Fenmoor.vst3/Contents/$part" "$lin/vst3/Fenmoor.vst3/Contents/"
    done
    find "$lin/vst3" -name '*.so' -exec "${tools}strip" --strip-unneeded --remove-section=.comment {} \;
  fi
  [ -d "$plugins/fenmoor.lv2" ] && strip_copy "$plugins/fenmoor.lv2" "$lin/lv2/fenmoor.lv2" "${tools}strip"
  strip_copy "$bin/fenmoor-render" "$lin/bin/fenmoor-render" "${tools}strip"
  strip_copy "$bin/fenmoor-analyze" "$lin/bin/fenmoor-analyze" "${tools}strip"
  # The shared libraries the two tools load (ldd, or the ARM loader's --list under qemu: the
  # arm64 libraries are installed beside this machine's), each with the Debian package that
  # holds it: the tarball's README names them all, and it and install.sh the packages to install.
  list_libraries() {
    if [ "${#run[@]}" -eq 0 ]; then
      ldd "$@"
    else
      local tool
      for tool in "$@"; do "${run[@]}" /lib/ld-linux-aarch64.so.1 --list "$tool"; done
    fi
  }
  tool_libraries() {
    list_libraries "$lin/bin/fenmoor-render" "$lin/bin/fenmoor-analyze" |
      awk '$2 == "=>" && $3 ~ /^\// { print $1, $3 }' | sort -u |
      while read -r soname path; do
        package=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null || dpkg -S "$path" 2>/dev/null || true)
        package=${package%%:*}
        echo "$soname${package:+ ($package)}"
      done
  }
  local libraries needed packages
  libraries=$(tool_libraries | paste -sd ',' | sed 's/,/, /g')
  # The packages to install: those of the libraries the tools link themselves, which bring the rest.
  needed=$("${tools}objdump" -p "$lin/bin/fenmoor-render" "$lin/bin/fenmoor-analyze" |
    awk '/NEEDED/ { print $2 }' | sort -u)
  packages=$(tool_libraries | while read -r soname package; do
    if echo "$needed" | grep -qxF "$soname"; then echo "$package" | tr -d '()'; fi
  done | sort -u | paste -sd ' ')
  [ -n "$libraries" ] || { echo "release.sh: the loader lists no libraries of the $machine tools" >&2; exit 1; }
  sed -e "s|@LIBRARIES@|$packages|" packaging/linux/install.sh > "$lin/install.sh"
  chmod 0755 "$lin/install.sh"
  {
    sed -e '/@LIBRARIES@/,$d' -e "s|@MACHINE@|$machine|" packaging/linux/README.txt
    echo "$libraries" | fold -s -w 96 | sed 's/ *$//; s/^/  /'
    sed -e '1,/@LIBRARIES@/d' packaging/linux/README.txt | sed "s|@PACKAGES@|$packages|"
  } > "$lin/README.txt"
  cp "$manual" "$lin/manual.html"
  tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@0" -C "$stage" -czf "$out/$name.tar.gz" "$name"

  bash scripts/debian-package.sh "$version" "$lin" "$out/fenmoor_${version}_$debarch.deb" "$debarch"
}
linux_release x86_64 amd64 "$plugins" "$(dirname "$render")" ""
linux_release aarch64 arm64 "$arm_build/plugins" "$arm_build/bin" aarch64-linux-gnu- qemu-aarch64

# --- macOS ----------------------------------------------------------------------------------
bash scripts/macos-zip.sh "$macos_bundles" "$manual" "$out/fenmoor-$version-macos.zip"

(cd "$out" && sha256sum -- * > SHA256SUMS)
echo "release $version in $out:"
(cd "$out" && ls -1)
