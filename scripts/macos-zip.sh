#!/usr/bin/env bash
# Writes the macOS release zip: the three universal bundles as they are (never stripped, so
# their code signatures stay whole), the read-me and the manual:
#   scripts/macos-zip.sh BUNDLE_DIR MANUAL.html OUTPUT.zip
# BUNDLE_DIR holds FenmoorAU.component, Fenmoor.clap and Fenmoor.vst3 (build/bundle here,
# build/macos/plugins on a Mac). scripts/release.sh and the Mac workflow both use it.
set -euo pipefail
[ "$#" -eq 3 ] || { echo "usage: macos-zip.sh BUNDLE_DIR MANUAL.html OUTPUT.zip" >&2; exit 2; }
bundles=$1 manual=$2 output=$3
root="$(cd "$(dirname "$0")/.." && pwd)"
for item in "$bundles/FenmoorAU.component" "$bundles/Fenmoor.clap" "$bundles/Fenmoor.vst3" "$manual"; do
  [ -e "$item" ] || { echo "macos-zip.sh: $item is missing" >&2; exit 1; }
done
output="$(cd "$(dirname "$output")" && pwd)/$(basename "$output")"
stage=$(mktemp -d "${TMPDIR:-/tmp}/fenmoor-macos.XXXXXX")
trap 'rm -rf "$stage"' EXIT
cp -R "$bundles/FenmoorAU.component" "$bundles/Fenmoor.clap" "$bundles/Fenmoor.vst3" "$stage/"
cp "$root/packaging/macos/README.txt" "$stage/README.txt"
cp "$manual" "$stage/Fenmoor manual.html"
rm -f "$output.tmp"
(cd "$stage" && zip -q -X -r -y "$output.tmp" .)
mv "$output.tmp" "$output"
