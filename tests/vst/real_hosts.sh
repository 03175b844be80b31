#!/usr/bin/env bash
# Runs two third-party Linux hosts' plug-in scanners on the built Fenmoor.so and checks what
# they report: Ardour's (it prints "Found Plugin:" and writes a cache file; its exit code says
# nothing) and qtractor's (one line per plug-in on standard output). The packages are installed
# when missing and this runs as root (or with sudo without a password); otherwise, and when a
# scanner is still absent, the host's check is skipped with a message (exit 77 if both are).
#   real_hosts.sh /abs/path/Fenmoor.so
set -u
plugin=$(readlink -f "$1")
ardour_scanner=/usr/lib/ardour7/ardour-vst-scanner
qtractor_scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan

install_missing() {
  local want=()
  [ -x "$ardour_scanner" ] || want+=(ardour)
  [ -x "$qtractor_scanner" ] || want+=(qtractor)
  [ "${#want[@]}" -gt 0 ] || return 0
  local run=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo -n true 2>/dev/null || return 0
    run=(sudo -n)
  fi
  echo "installing ${want[*]}"
  DEBIAN_FRONTEND=noninteractive "${run[@]}" apt-get install -y -qq --no-install-recommends \
    "${want[@]}" >/dev/null 2>&1 || echo "could not install ${want[*]}"
}

failures=0 ran=0
check() {  # check WHAT TEXT PATTERN
  if printf '%s\n' "$2" | grep -Eq -- "$3"; then
    echo "ok: $1"
  else
    echo "FAILED: $1: expected /$3/ in:"
    printf '%s\n' "$2"
    failures=$((failures + 1))
  fi
}

install_missing
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ -x "$ardour_scanner" ]; then
  ran=$((ran + 1))
  out=$(cd "$work" && XDG_CACHE_HOME="$work/cache" LD_LIBRARY_PATH=/usr/lib/ardour7 \
        timeout 120 "$ardour_scanner" -f "$plugin" 2>&1)
  check "ardour: found" "$out" "Found Plugin: '.*' Fenmoor"
  cache=$(find "$work/cache" -name '*.v2i' -type f 2>/dev/null | head -n 1)
  if [ -n "$cache" ]; then
    info=$(cat "$cache")
    check "ardour: identifier fnmr" "$info" 'id="1718513010"'
    check "ardour: name" "$info" 'name="Fenmoor"'
    check "ardour: vendor" "$info" 'creator="larkspire"'
    check "ardour: category" "$info" 'category="Effect"'
    check "ardour: 2 in, 2 out" "$info" 'n_inputs="2" n_outputs="2"'
    check "ardour: no MIDI" "$info" 'n_midi_inputs="0" n_midi_outputs="0"'
    check "ardour: effect, replacing, no editor" "$info" \
      'is_instrument="0" can_process_replace="1" has_editor="0"'
  else
    echo "FAILED: ardour wrote no cache file"
    printf '%s\n' "$out"
    failures=$((failures + 1))
  fi
else
  echo "skipped: $ardour_scanner is absent (package ardour)"
fi

if [ -x "$qtractor_scanner" ]; then
  ran=$((ran + 1))
  out=$(cd "$work" && echo "VST:$plugin" | timeout 120 "$qtractor_scanner" 2>&1)
  # type|name|audio in:out|MIDI in:out|parameters in:out|flags|file|index|identifier
  check "qtractor: Fenmoor, 2:2 audio, no MIDI, 6 parameters, identifier fnmr" "$out" \
    "^VST\|Fenmoor\|2:2\|0:0\|6:0\|[^|]*\|$plugin\|0\|0x666e6d72\$"
  check "qtractor: no editor" "$(printf '%s\n' "$out" | cut -d'|' -f6)" '^([^G]*|)$'
else
  echo "skipped: $qtractor_scanner is absent (package qtractor)"
fi

[ "$ran" -gt 0 ] || exit 77
[ "$failures" -eq 0 ]
