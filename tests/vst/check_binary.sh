#!/usr/bin/env bash
# Checks a built plug-in file: the Linux .so exports exactly VSTPluginMain and main, needs no
# executable stack and no C++ runtime library; a Windows DLL exports exactly those two names
# and imports only system DLLs. Exit 77 (skipped) when the inspecting tool is missing.
#   check_binary.sh PLUGIN NM READELF OBJDUMP
set -u
plugin=$1 nm=${2:-} readelf=${3:-} objdump=${4:-}
. "$(dirname "$0")/../support/binary_checks.sh"
fail() { echo "check_binary: $plugin: $*" >&2; exit 1; }
[ -f "$plugin" ] || fail "missing"

case "$plugin" in
*.so)
  [ -x "$nm" ] && [ -x "$readelf" ] || { echo "nm or readelf missing: skipped"; exit 77; }
  exports=$("$nm" -D --defined-only "$plugin" | awk '{print $3}' | sort | tr '\n' ' ')
  [ "$exports" = "VSTPluginMain main " ] || fail "exports '$exports', not VSTPluginMain and main"
  addresses=$("$nm" -D --defined-only "$plugin" | awk '{print $1}' | sort -u | wc -l)
  [ "$addresses" -eq 1 ] || fail "main is not the same function as VSTPluginMain"
  check_elf_runtime "$plugin" "$readelf"
  ;;
*.dll)
  [ -x "$objdump" ] || { echo "x86_64-w64-mingw32-objdump missing: skipped"; exit 77; }
  dump=$("$objdump" -p "$plugin") || fail "objdump failed"
  check_pe_imports "$dump"
  exports=$(pe_exports "$dump")
  [ "$exports" = "VSTPluginMain main " ] || fail "exports '$exports', not VSTPluginMain and main"
  ;;
*) fail "neither .so nor .dll" ;;
esac
echo "check_binary: $plugin: ok"
