#!/usr/bin/env bash
# Renders the manual (docs/manual.md) to one self-contained HTML file with its signal-flow
# diagram (docs/signal-flow.dot, drawn by graphviz) inside:
#   scripts/manual.sh VERSION OUTPUT.html
set -euo pipefail
[ "$#" -eq 2 ] || { echo "usage: manual.sh VERSION OUTPUT.html" >&2; exit 2; }
version=$1 output=$2
root="$(cd "$(dirname "$0")/.." && pwd)"
work=$(mktemp -d "${TMPDIR:-/tmp}/fenmoor-manual.XXXXXX")
trap 'rm -rf "$work"' EXIT

dot -Tsvg "$root/docs/signal-flow.dot" -o "$work/signal-flow.svg"
sed "s/@VERSION@/$version/g" "$root/docs/manual.md" > "$work/manual.md"
pandoc "$work/manual.md" --standalone --self-contained --toc --resource-path="$work" \
  --metadata title="Fenmoor $version: manual" --css "$root/docs/manual.css" -t html5 -o "$output.tmp"
mv "$output.tmp" "$output"
