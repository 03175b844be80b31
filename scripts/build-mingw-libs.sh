#!/usr/bin/env bash
# Builds the libraries fenmoor-render needs for 64-bit Windows, which Debian does not package
# for MinGW: libsndfile (its own formats: WAV, AIFF, CAF, W64, RF64, AU, ...; no FLAC, Ogg,
# Opus or MP3, whose libraries MinGW lacks too) and libebur128, from Debian's own source
# packages (the versions and patches of the Linux build's libraries, so both write the same
# bytes), as static libraries into build/mingw-libs/x86_64-w64-mingw32, where the win64
# preset finds them. nlohmann-json, headers only, is linked in there from the Debian package.
# Quiet; does nothing when the libraries are there.
#   scripts/build-mingw-libs.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
triple=x86_64-w64-mingw32
base="$root/build/mingw-libs"
prefix="$base/$triple"
[ -e "$prefix/lib/libsndfile.a" ] && [ -e "$prefix/lib/libebur128.a" ] &&
  [ -e "$prefix/include/nlohmann/json.hpp" ] && exit 0

src="$base/src"
rm -rf "$src" "$prefix"
mkdir -p "$src" "$prefix/include"
cd "$src"
# The versions of the Linux build's libraries. apt-get source needs the source indices
# (scripts/install-deps.sh --all adds them).
sources=()
for binary in libsndfile1 libebur128-1; do
  sources+=("$(dpkg-query -W -f='${source:Package}=${source:Version}' "$binary:$(dpkg --print-architecture)")")
done
apt-get source -qq --download-only "${sources[@]}" >/dev/null 2>&1 ||
  { echo "build-mingw-libs.sh: apt-get source ${sources[*]} failed (scripts/install-deps.sh --all)" >&2; exit 1; }
build() {  # build PACKAGE CMAKE-OPTIONS...
  local package=$1; shift
  dpkg-source -x --no-check "$package"_*.dsc "$package" >/dev/null
  cmake -S "$package" -B "$package-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >"$package-build.log" 2>&1 &&
    cmake --build "$package-build" -j 4 >>"$package-build.log" 2>&1 &&
    cmake --install "$package-build" >>"$package-build.log" 2>&1 ||
    { echo "build-mingw-libs.sh: building $package failed (log: $src/$package-build.log)" >&2; exit 1; }
}
build libsndfile -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF \
  -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF
build libebur128
ln -s /usr/include/nlohmann "$prefix/include/nlohmann"
