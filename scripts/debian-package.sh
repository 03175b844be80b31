#!/usr/bin/env bash
# Builds the Debian package from a staged Linux release folder (as scripts/release.sh lays it out):
#   scripts/debian-package.sh VERSION STAGED-FOLDER OUTPUT.deb [ARCHITECTURE]
# ARCHITECTURE is Debian's name of the staged binaries' processor (amd64, the default, or
# arm64); another machine's tools run under qemu where the package's making runs them.
# Plug-ins go into the system folders hosts search (/usr/lib/vst, /usr/lib/clap, /usr/lib/vst3,
# /usr/lib/lv2), fenmoor-render and fenmoor-analyze into /usr/bin with their manual pages.
set -euo pipefail
[ "$#" -eq 3 ] || [ "$#" -eq 4 ] ||
  { echo "usage: debian-package.sh VERSION STAGED-FOLDER OUTPUT.deb [ARCHITECTURE]" >&2; exit 2; }
version=$1 staged=$2 output=$3 arch=${4:-amd64}
case "$arch" in
  amd64) run=() ;;
  arm64) run=(qemu-aarch64) ;;
  *) echo "debian-package.sh: no build for the architecture '$arch' (amd64, arm64)" >&2; exit 2 ;;
esac
root="$(cd "$(dirname "$0")/.." && pwd)"

work=$(mktemp -d "${TMPDIR:-/tmp}/fenmoor-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
pkg="$work/fenmoor"
mkdir -p "$pkg/DEBIAN" "$pkg/usr/bin" "$pkg/usr/share/doc/fenmoor" "$pkg/usr/share/man/man1" \
  "$pkg/usr/share/lintian/overrides"

place() {  # place STAGED-ITEM FOLDER
  [ -e "$staged/$1" ] || return 0
  mkdir -p "$pkg/$2"
  cp -R "$staged/$1" "$pkg/$2/"
}
place vst/Fenmoor.so usr/lib/vst
place clap/Fenmoor.clap usr/lib/clap
place vst3/Fenmoor.vst3 usr/lib/vst3
place lv2/fenmoor.lv2 usr/lib/lv2
for tool in fenmoor-render fenmoor-analyze; do
  install -m 0755 "$staged/bin/$tool" "$pkg/usr/bin/$tool"
done
find "$pkg/usr/lib" -type f -exec chmod 0644 {} \;
find "$pkg" -type d -exec chmod 0755 {} \;

doc="$pkg/usr/share/doc/fenmoor"
install -m 0644 "$root/packaging/debian/copyright" "$doc/copyright"
install -D -m 0644 "$root/packaging/debian/lintian-overrides" "$pkg/usr/share/lintian/overrides/fenmoor"
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$(date -R -u -d @"${SOURCE_DATE_EPOCH:-0}")/" \
  "$root/packaging/debian/changelog.in" | gzip -9n > "$doc/changelog.gz"
install -m 0644 "$staged/manual.html" "$doc/manual.html"
# help2man runs the tool for its --help; another machine's tool runs through a wrapper of its name.
mkdir -p "$work/run"
for tool in fenmoor-render fenmoor-analyze; do
  if [ "${#run[@]}" -eq 0 ]; then
    ln -s "$staged/bin/$tool" "$work/run/$tool"
  else
    printf '#!/bin/sh\nexec %s "%s" "$@"\n' "${run[*]}" "$staged/bin/$tool" > "$work/run/$tool"
    chmod 0755 "$work/run/$tool"
  fi
done
manual_page() {  # manual_page TOOL SUMMARY
  help2man --no-info --version-string="$version" --name="$2" "$work/run/$1" |
    gzip -9n > "$pkg/usr/share/man/man1/$1.1.gz"
  chmod 0644 "$pkg/usr/share/man/man1/$1.1.gz"
}
manual_page fenmoor-render "render audio files through the Fenmoor reverb"
manual_page fenmoor-analyze "measure the decay of an impulse response"
chmod 0644 "$doc/changelog.gz"

# The libraries fenmoor-render and the plug-ins link, as the package system names them.
mkdir -p "$work/debian"
printf 'Source: fenmoor\n\nPackage: fenmoor\nArchitecture: %s\n' "$arch" > "$work/debian/control"
mapfile -t objects < <(find "$pkg/usr" -type f \( -name '*.so' -o -name '*.clap' -o -path '*/bin/*' \))
# For arm64 the libraries are the arm64 packages installed beside this machine's (multiarch).
depends=$(cd "$work" && DEB_HOST_ARCH=$arch dpkg-shlibdeps -O "${objects[@]}" |
  sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "debian-package.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
size=$(du -sk --exclude=DEBIAN "$pkg" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@SIZE@/$size/" -e "s/@DEPENDS@/$depends/" -e "s/@ARCH@/$arch/" \
  "$root/packaging/debian/control.in" > "$pkg/DEBIAN/control"
(cd "$pkg" && find usr -type f -print0 | sort -z | xargs -0 md5sum > DEBIAN/md5sums)
chmod 0644 "$pkg/DEBIAN/control" "$pkg/DEBIAN/md5sums"

dpkg-deb --root-owner-group -Zxz --build "$pkg" "$output" >/dev/null
