#!/usr/bin/env bash
# Installs what the build and the tests need, with apt-get, only when missing.
# Quiet and idempotent: a second run installs nothing and prints nothing.
#   scripts/install-deps.sh          native build, renderer and the native tests
#   scripts/install-deps.sh --all    also the Windows cross compilers, wine, the third-party hosts,
#                                    the LV2 tools, the release tools, clang, the 64-bit ARM cross
#                                    compiler with qemu and the tools of the macOS bundle check,
#                                    the 64-bit ARM libraries of fenmoor-render and the LV2
#                                    headers (Debian multiarch, beside this machine's), and
#                                    the source packages' index, from which
#                                    scripts/build-mingw-libs.sh builds the Windows renderer's
#                                    libraries
set -euo pipefail

want_all=0
[ "${1:-}" = "--all" ] && want_all=1

native=(build-essential cmake ninja-build pkg-config libsndfile1-dev libgtest-dev libgmock-dev
        libbenchmark-dev valgrind lv2-dev
        # fenmoor-render and fenmoor-analyze: loudness, presets as JSON, FFT, plots; sox
        # checks the analyser's peak and DC
        libebur128-dev nlohmann-json3-dev libfftw3-dev libcairo2-dev sox)
extra=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 ardour qtractor
       dpf-plugins-vst dragonfly-reverb-vst lilv-utils sordi lv2file)
# The release files and the manual (scripts/release.sh) and their install tests.
release=(nsis zip unzip lintian dpkg-dev help2man pandoc graphviz)
# The clang build, the ARM builds under qemu, and the macOS bundle check (clang's Apple targets,
# lld's Mach-O linker, llvm's lipo, otool, nm and objdump, libc++'s headers, python3 for plists).
other_builds=(clang lld llvm libc++-14-dev g++-aarch64-linux-gnu qemu-user python3)
# The 64-bit ARM build of fenmoor-render, fenmoor-analyze and the LV2 plug-in, and the arm64
# Debian package's dependencies (dpkg-shlibdeps): the arm64 packages of the native libraries.
# They install beside the amd64 ones (each is Multi-Arch: same); the C and C++ runtimes they
# bring also let the release's ARM tools run under qemu with the system's own loader.
arm64_libraries=(libsndfile1-dev:arm64 libebur128-dev:arm64 libfftw3-dev:arm64
                 libcairo2-dev:arm64 lv2-dev:arm64)

missing() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed' || echo "$p"
  done
}

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
updated=0
apt_install() {
  [ "$#" -gt 0 ] || return 0
  if [ "$updated" -eq 0 ]; then
    "${sudo_cmd[@]}" apt-get update -qq >/dev/null
    updated=1
  fi
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "$@" >/dev/null 2> >(grep -v "^debconf: " >&2)
}

mapfile -t need < <(missing "${native[@]}")
apt_install "${need[@]}"

if [ "$want_all" -eq 1 ]; then
  mapfile -t need < <(missing "${extra[@]}" "${release[@]}" "${other_builds[@]}")
  apt_install "${need[@]}"
  # 32-bit wine runs the 32-bit plug-in and its tests.
  if ! dpkg-query -W -f='${Status}\n' wine32:i386 2>/dev/null | grep -q '^install ok installed'; then
    dpkg --print-foreign-architectures | grep -qx i386 || "${sudo_cmd[@]}" dpkg --add-architecture i386
    updated=0
    apt_install wine32:i386
  fi
  dpkg --print-foreign-architectures | grep -qx arm64 ||
    { "${sudo_cmd[@]}" dpkg --add-architecture arm64; updated=0; }
  mapfile -t need < <(missing "${arm64_libraries[@]}")
  apt_install "${need[@]}"
  # The source packages of libsndfile and libebur128 (apt-get source), from this release's
  # archive and its updates (the installed libraries' versions), for the Windows renderer.
  if [ -z "$(apt-cache showsrc libsndfile 2>/dev/null)" ]; then
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\nSigned-By: %s\n\nTypes: deb-src\nURIs: http://deb.debian.org/debian-security\nSuites: %s-security\nComponents: main\nSigned-By: %s\n' \
      "$codename" "$codename" "$keyring" "$codename" "$keyring" |
      "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/fenmoor-sources.sources >/dev/null
    "${sudo_cmd[@]}" apt-get update -qq >/dev/null
  fi
fi
