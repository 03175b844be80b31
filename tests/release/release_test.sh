#!/usr/bin/env bash
# Checks the release folder that scripts/release.sh wrote (build/release/) as a user meets it:
#   - every file carries the version, SHA256SUMS verifies, the manual holds its diagram;
#   - for x86-64 and for 64-bit ARM, the Debian package, unpacked into a scratch root, holds
#     exactly the expected files, is lintian-clean, names the tools' libraries in Depends, and
#     its installed plug-ins, fenmoor-render and fenmoor-analyze work: the VST 2.4, CLAP and
#     VST3 plug-ins give the golden table's digests through the test hosts of their build, and
#     the renderer renders the example with the same bytes as the x86-64 build's (the ARM ones
#     under qemu-aarch64); the two packages' LV2 descriptions are the same files;
#   - each tarball's install.sh installs for one user and uninstalls only its own files and
#     the folders it created;
#   - the Windows installer, run silently under wine, puts exactly the expected files in place
#     (fenmoor-render.exe included, which runs) and registers itself, and with /PATH puts the
#     renderer on the PATH; its uninstaller removes them and nothing else, the PATH entry too;
#   - the macOS zip holds exactly the three bundles as the bundle check checked them (their
#     arm64 signatures whole), the read-me with each bundle's folders and quarantine command,
#     and the manual.
# Prints one line per check and a closing "N passed, N failed"; exits non-zero on a failure.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
version=$(head -n 1 VERSION)
release="$root/build/release"
plugins="$root/build/plugins"
qemu=(qemu-aarch64)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/fenmoor-release-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# shellcheck source=../support/named_checks.sh
source "$root/tests/support/named_checks.sh"

# The Linux release being checked (use_linux sets these): its processor as the tarball and the
# VST3 bundle name it, its Debian architecture, the build that made it and what runs its code.
machine="" debarch="" build="" linux_plugins="" deb="" debroot="" run=()
use_linux() {  # use_linux x86_64|aarch64
  machine=$1
  case "$machine" in
    x86_64) debarch=amd64 build="$root/build/linux" linux_plugins="$plugins" run=() ;;
    aarch64) debarch=arm64 build="$root/build/arm64-gcc" linux_plugins="$root/build/arm64-gcc/plugins"
             run=("${qemu[@]}") ;;
  esac
  deb="$release/fenmoor_${version}_$debarch.deb"
  debroot="$scratch/debroot-$debarch"
}
# The shared libraries tools of the release load, as their machine's loader lists them.
loaded_libraries() {  # loaded_libraries TOOL...
  local tool
  for tool in "$@"; do
    if [ "${#run[@]}" -eq 0 ]; then ldd "$tool"; else "${run[@]}" /lib/ld-linux-aarch64.so.1 --list "$tool"; fi
  done | awk '$2 == "=>" && $3 ~ /^\// { print $1 }' | sort -u
}

# The files the plug-in folder says this build has, as (staged path, installed place) pairs.
formats_built() {
  echo "vst/Fenmoor.so"
  [ -e "$linux_plugins/Fenmoor.clap" ] && echo "clap/Fenmoor.clap"
  [ -d "$linux_plugins/Fenmoor.vst3/Contents/$machine-linux" ] && echo "vst3/Fenmoor.vst3"
  [ -d "$linux_plugins/fenmoor.lv2" ] && echo "lv2/fenmoor.lv2"
  return 0
}

# --- the folder --------------------------------------------------------------------------------
release_files() {
  local f
  for f in "fenmoor-$version-windows-setup.exe" "fenmoor-$version-windows.zip" \
           "fenmoor-$version-linux-x86_64.tar.gz" "fenmoor_${version}_amd64.deb" \
           "fenmoor-$version-linux-aarch64.tar.gz" "fenmoor_${version}_arm64.deb" \
           "fenmoor-$version-macos.zip" "fenmoor-$version-manual.html" SHA256SUMS; do
    [ -s "$release/$f" ] || { echo "missing: $f"; return 1; }
  done
  # Every file but the checksum list names the version, and the list covers every file.
  for f in "$release"/*; do
    case "$(basename "$f")" in SHA256SUMS) ;; *"$version"*) ;; *) echo "no version: $f"; return 1 ;; esac
  done
  (cd "$release" && sha256sum -c --strict SHA256SUMS) &&
    [ "$(wc -l < "$release/SHA256SUMS")" -eq "$(($(ls "$release" | wc -l) - 1))" ]
}
check "release folder: versioned files, checksums" release_files

manual() {
  local html="$release/fenmoor-$version-manual.html"
  grep -q "data:image/svg+xml" "$html" && grep -q "Predlay" "$html" && grep -q "Fenmoor $version" "$html" &&
    ! grep -q "@VERSION@" "$html"
}
check "manual: rendered with its diagram and version" manual

# --- the Debian package --------------------------------------------------------------------------
deb_files() {
  dpkg-deb -x "$deb" "$debroot" || return 1
  local expected actual
  expected=$( {
    echo usr/bin/fenmoor-analyze
    echo usr/bin/fenmoor-render
    echo usr/share/doc/fenmoor/changelog.gz
    echo usr/share/doc/fenmoor/copyright
    echo usr/share/doc/fenmoor/manual.html
    echo usr/share/lintian/overrides/fenmoor
    echo usr/share/man/man1/fenmoor-analyze.1.gz
    echo usr/share/man/man1/fenmoor-render.1.gz
    formats_built | while read -r item; do
      local dir=${item%%/*} name=${item#*/}
      case "$dir" in
        vst|clap) echo "usr/lib/$dir/$name" ;;
        vst3) (cd "$linux_plugins" &&
                 find Fenmoor.vst3 -type f \( -path "*/$machine-linux/*" -o -path '*/Resources/*' \)) |
                sed 's|^|usr/lib/vst3/|' ;;
        lv2) (cd "$linux_plugins" && find fenmoor.lv2 -type f) | sed 's|^|usr/lib/lv2/|' ;;
      esac
    done
  } | sort)
  actual=$(cd "$debroot" && find . -type f | sed 's|^\./||' | sort)
  diff <(echo "$expected") <(echo "$actual") || return 1
  # The package's architecture, and code for that processor in it.
  local processor
  case "$machine" in x86_64) processor=x86-64 ;; aarch64) processor="ARM aarch64" ;; esac
  [ "$(dpkg-deb -f "$deb" Architecture)" = "$debarch" ] &&
    file -L "$debroot/usr/bin/fenmoor-render" | grep -q "$processor" &&
    file -L "$debroot/usr/lib/vst/Fenmoor.so" | grep -q "$processor"
}

deb_depends() {
  # The libraries the tools load, as the package system states them.
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  local package
  for package in libc6 libsndfile1 libcairo2 libfontconfig1 libfftw3-double3 libebur128-1 \
                 libstdc++6; do
    echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qxF "$package" ||
      { echo "missing: $package"; return 1; }
  done
}

deb_manual_pages() {
  # Each usage form on a line of its own in the synopsis.
  local tool
  for tool in fenmoor-render fenmoor-analyze; do
    zcat "$debroot/usr/share/man/man1/$tool.1.gz" | grep -q '^\.SH SYNOPSIS' ||
      { echo "$tool: no synopsis"; return 1; }
  done
  [ "$(zcat "$debroot/usr/share/man/man1/fenmoor-render.1.gz" | grep -c '^\.B fenmoor-render$')" -eq 4 ]
}

deb_lintian() {
  # Errors and warnings fail; the remaining informational tags are explained in the release notes.
  local out
  out=$(lintian --fail-on error,warning "$deb" 2>&1 | grep -v "running with root privileges")
  echo "$out"
  ! echo "$out" | grep -q '^[EW]:'
}

deb_installed_works() {
  local bin="$debroot/usr/bin" lib="$debroot/usr/lib" tests="$build/tests"
  "${run[@]}" "$build/tools/vsthost/fenmoor-vsthost" info "$lib/vst/Fenmoor.so" | grep -q "Fenmoor" ||
    return 1
  # The installed (stripped) plug-ins give the golden table's digests through the test hosts.
  FENMOOR_TEST_VST_PLUGIN="$lib/vst/Fenmoor.so" "${run[@]}" "$tests/vst/fenmoor-vst-tests" \
    --gtest_filter='VstGolden.*' || return 1
  FENMOOR_TEST_CLAP_PLUGIN="$lib/clap/Fenmoor.clap" FENMOOR_TEST_VST_PLUGIN="$lib/vst/Fenmoor.so" \
    "${run[@]}" "$tests/clap/fenmoor-clap-tests" --gtest_filter='ClapGolden.*' || return 1
  FENMOOR_TEST_VST3_BUNDLE="$lib/vst3/Fenmoor.vst3" FENMOOR_TEST_VST_PLUGIN="$lib/vst/Fenmoor.so" \
    "${run[@]}" "$tests/vst3/fenmoor-vst3-tests" --gtest_filter='Vst3Golden.*' || return 1
  # The installed renderer, linked and through the installed plug-in, renders the example with
  # the bytes of the x86-64 build's renderer.
  local reference="$scratch/reference.wav"
  [ -e "$reference" ] ||
    "$root/build/linux/bin/fenmoor-render" -q --tail 0.5 examples/dry.wav "$reference" || return 1
  "${run[@]}" "$bin/fenmoor-render" -q --tail 0.5 examples/dry.wav "$scratch/linked-$debarch.wav" &&
    "${run[@]}" "$bin/fenmoor-render" -q --tail 0.5 --plugin "$lib/vst/Fenmoor.so" \
      examples/dry.wav "$scratch/plugin-$debarch.wav" &&
    cmp "$reference" "$scratch/linked-$debarch.wav" &&
    cmp "$reference" "$scratch/plugin-$debarch.wav" &&
    "${run[@]}" "$bin/fenmoor-render" -q --impulse "$scratch/ir-$debarch.wav" &&
    "${run[@]}" "$bin/fenmoor-analyze" --json "$scratch/ir-$debarch.wav" | grep -q '"direct_sound": true'
}

for m in x86_64 aarch64; do
  use_linux "$m"
  check "deb $debarch: exactly the expected files, for its processor" deb_files
  check "deb $debarch: Depends names every library the tools load" deb_depends
  check "deb $debarch: manual pages with their usage lines" deb_manual_pages
  check "deb $debarch: lintian clean" deb_lintian
  check "deb $debarch: golden digests through the installed plug-ins; the example rendered as on x86-64; the analyser measures" deb_installed_works
done

# Each build writes its LV2 descriptions with a program of its own (the ARM one under qemu):
# the two packages carry the same Turtle files.
lv2_descriptions_equal() {
  local file
  for file in manifest.ttl fenmoor.ttl presets.ttl; do
    cmp "$scratch/debroot-amd64/usr/lib/lv2/fenmoor.lv2/$file" \
        "$scratch/debroot-arm64/usr/lib/lv2/fenmoor.lv2/$file" || return 1
  done
}
check "deb: the amd64 and arm64 packages' LV2 descriptions are the same files" lv2_descriptions_equal

# --- the tarball ---------------------------------------------------------------------------------
tarball() {
  local home="$scratch/home-$machine" name="fenmoor-$version-linux-$machine"
  # ~/.vst holds another plug-in and ~/.lv2 is there empty: both stay; the rest is created.
  mkdir -p "$home/.vst" "$home/.lv2" "$scratch/tar"
  echo other > "$home/.vst/Other.so"
  tar -xzf "$release/$name.tar.gz" -C "$scratch/tar" || return 1
  HOME="$home" "$scratch/tar/$name/install.sh" || return 1
  local item dir name2
  while read -r item; do
    dir=${item%%/*} name2=${item#*/}
    [ -e "$home/.$dir/$name2" ] || { echo "not installed: ~/.$dir/$name2"; return 1; }
    diff -r "$scratch/tar/$name/$item" "$home/.$dir/$name2" || return 1
  done < <(formats_built)
  local tool
  for tool in fenmoor-render fenmoor-analyze; do
    [ -x "$home/.local/bin/$tool" ] || { echo "no $tool"; return 1; }
  done
  "${run[@]}" "$home/.local/bin/fenmoor-analyze" --help >/dev/null || return 1
  # The README names every library the tools load.
  local soname
  for soname in $(loaded_libraries "$home/.local/bin/fenmoor-render" "$home/.local/bin/fenmoor-analyze"); do
    grep -q "$soname" "$scratch/tar/$name/README.txt" || { echo "README misses $soname"; return 1; }
  done
  HOME="$home" "$scratch/tar/$name/install.sh" --uninstall || return 1
  # Only the foreign plug-in and the folders that were there before are left.
  local left
  left=$(cd "$home" && find . | sort | tr '\n' ' ')
  [ "$left" = ". ./.lv2 ./.vst ./.vst/Other.so " ] || { echo "left behind: $left"; return 1; }
}
for m in x86_64 aarch64; do
  use_linux "$m"
  check "tarball $machine: install.sh installs for one user, uninstalls only its own files and folders" tarball
done

# --- the Windows installer, under wine -------------------------------------------------------------
windows_installer() {
  local setup="$release/fenmoor-$version-windows-setup.exe"
  bash scripts/with-wine.sh bash tests/release/windows_installer.sh "$setup" "$plugins"
}
check "windows: silent install puts exactly the files in place, fenmoor-render.exe on the PATH with /PATH; uninstall removes them only" windows_installer

# --- the macOS zip ---------------------------------------------------------------------------------
macos_zip() {
  local unpacked="$scratch/macos" bundles="$root/build/bundle" bundle expected actual
  mkdir -p "$unpacked"
  unzip -q "$release/fenmoor-$version-macos.zip" -d "$unpacked" || return 1
  expected=$( {
    echo "Fenmoor manual.html"
    echo README.txt
    (cd "$bundles" && find FenmoorAU.component Fenmoor.clap Fenmoor.vst3 -type f)
  } | sort)
  actual=$(cd "$unpacked" && find . -type f | sed 's|^\./||' | sort)
  [ "$actual" = "$expected" ] || { diff <(echo "$expected") <(echo "$actual"); return 1; }
  for bundle in FenmoorAU.component Fenmoor.clap Fenmoor.vst3; do
    diff -r "$bundles/$bundle" "$unpacked/$bundle" || return 1
  done
  python3 tests/bundle/code_signature.py "$unpacked/FenmoorAU.component/Contents/MacOS/FenmoorAU" &&
    python3 tests/bundle/code_signature.py "$unpacked/Fenmoor.clap/Contents/MacOS/Fenmoor" &&
    python3 tests/bundle/code_signature.py "$unpacked/Fenmoor.vst3/Contents/MacOS/Fenmoor" || return 1
  cmp "$unpacked/Fenmoor manual.html" "$release/fenmoor-$version-manual.html" || return 1
  # The read-me names each bundle's folders and its quarantine command (a literal ~ in the text).
  local readme="$unpacked/README.txt" folder
  for pair in FenmoorAU.component:Components Fenmoor.vst3:VST3 Fenmoor.clap:CLAP; do
    bundle=${pair%%:*} folder=${pair#*:}
    # shellcheck disable=SC2088
    grep -qF "~/Library/Audio/Plug-Ins/$folder" "$readme" && grep -qF "/Library/Audio/Plug-Ins/$folder" "$readme" &&
      grep -qF "xattr -dr com.apple.quarantine ~/Library/Audio/Plug-Ins/$folder/$bundle" "$readme" ||
      { echo "README.txt lacks the folders or quarantine command of $bundle"; return 1; }
  done
}
check "macos: the zip holds the three checked bundles, signatures whole, read-me and manual" macos_zip

checks_summary
