#!/usr/bin/env bash
# Runs qtractor's plug-in scanner on the built Fenmoor.clap and checks what it reports: one
# line per plug-in on standard output, asked for with "CLAP:<path>" on standard input. The
# package is installed when missing and this runs as root (or with sudo without a password);
# otherwise the check is skipped with a message (exit 77).
#   real_host.sh /abs/path/Fenmoor.clap
set -u
plugin=$(readlink -f "$1")
scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan

if [ ! -x "$scanner" ]; then
  run=()
  if [ "$(id -u)" -ne 0 ] && sudo -n true 2>/dev/null; then run=(sudo -n); fi
  if [ "$(id -u)" -eq 0 ] || [ "${#run[@]}" -gt 0 ]; then
    echo "installing qtractor"
    DEBIAN_FRONTEND=noninteractive "${run[@]}" apt-get install -y -qq --no-install-recommends \
      qtractor >/dev/null 2>&1 || echo "could not install qtractor"
  fi
fi
if [ ! -x "$scanner" ]; then
  echo "skipped: $scanner is absent (package qtractor)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$(cd "$work" && echo "CLAP:$plugin" | timeout 120 "$scanner" 2>&1)
# type|name|audio in:out|MIDI in:out|parameters in:out|flags|file|index|identifier
# (the identifier is qtractor's hash of the plug-in id, which never changes)
if printf '%s\n' "$out" | grep -Eq "^CLAP\|Fenmoor\|2:2\|0:0\|6:0\|[^|G]*\|$plugin\|0\|0x[0-9a-f]+\$"; then
  echo "ok: qtractor: Fenmoor, 2:2 audio, no MIDI, 6 parameters, no editor"
else
  echo "FAILED: qtractor reported:"
  printf '%s\n' "$out"
  exit 1
fi
