#!/usr/bin/env bash
# Checks the built VST 3 bundle: its binary sits where hosts look for it and is named after
# the bundle, moduleinfo.json is there and is valid JSON; the Linux .so exports exactly
# GetPluginFactory, ModuleEntry and ModuleExit, needs no executable stack and no C++ runtime
# library; a Windows binary exports exactly GetPluginFactory, InitDll and ExitDll (undecorated)
# and imports only system DLLs. Exit 77 (skipped) when the inspecting tool is missing.
#   check_bundle.sh BINARY NM READELF OBJDUMP
set -u
binary=$1 nm=${2:-} readelf=${3:-} objdump=${4:-}
. "$(dirname "$0")/../support/binary_checks.sh"
fail() { echo "check_bundle: $binary: $*" >&2; exit 1; }
[ -f "$binary" ] || fail "missing"
contents=$(dirname "$(dirname "$binary")")
bundle=$(dirname "$contents")
arch=$(basename "$(dirname "$binary")")
[ "$(basename "$contents")" = Contents ] || fail "not inside <bundle>/Contents/<arch>/"
stem=$(basename "$bundle" .vst3)
[ "$(basename "$bundle")" = "$stem.vst3" ] || fail "the bundle folder is not named *.vst3"
info="$contents/Resources/moduleinfo.json"
[ -f "$info" ] || fail "no $info"
if command -v python3 >/dev/null 2>&1; then
  python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$info" || fail "moduleinfo.json is no JSON"
fi

case "$arch" in
*-linux)
  [ "$(basename "$binary")" = "$stem.so" ] || fail "not named $stem.so"
  [ -x "$nm" ] && [ -x "$readelf" ] || { echo "nm or readelf missing: skipped"; exit 77; }
  exports=$("$nm" -D --defined-only "$binary" | awk '{print $3}' | sort | tr '\n' ' ')
  [ "$exports" = "GetPluginFactory ModuleEntry ModuleExit " ] || fail "exports '$exports'"
  check_elf_runtime "$binary" "$readelf"
  ;;
*-win)
  [ "$(basename "$binary")" = "$stem.vst3" ] || fail "not named $stem.vst3"
  [ -x "$objdump" ] || { echo "objdump for Windows binaries missing: skipped"; exit 77; }
  dump=$("$objdump" -p "$binary") || fail "objdump failed"
  check_pe_imports "$dump"
  exports=$(pe_exports "$dump")
  [ "$exports" = "ExitDll GetPluginFactory InitDll " ] || fail "exports '$exports'"
  ;;
*) fail "unknown platform folder $arch" ;;
esac
echo "check_bundle: $binary: ok"
