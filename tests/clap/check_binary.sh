#!/usr/bin/env bash
# Checks a built Fenmoor.clap: on Linux it exports exactly clap_entry, needs no executable
# stack and no C++ runtime library; a Windows build's file exports exactly clap_entry and
# imports only system DLLs. Exit 77 (skipped) when the inspecting tool is missing.
#   check_binary.sh PLUGIN NM READELF OBJDUMP
set -u
plugin=$1 nm=${2:-} readelf=${3:-} objdump=${4:-}
. "$(dirname "$0")/../support/binary_checks.sh"
fail() { echo "check_binary: $plugin: $*" >&2; exit 1; }
[ -f "$plugin" ] || fail "missing"

if head -c 2 "$plugin" | grep -q '^MZ'; then
  [ -x "$objdump" ] || { echo "x86_64-w64-mingw32-objdump missing: skipped"; exit 77; }
  dump=$("$objdump" -p "$plugin") || fail "objdump failed"
  check_pe_imports "$dump"
  exports=$(pe_exports "$dump")
  [ "$exports" = "clap_entry " ] || fail "exports '$exports', not clap_entry alone"
else
  [ -x "$nm" ] && [ -x "$readelf" ] || { echo "nm or readelf missing: skipped"; exit 77; }
  exports=$("$nm" -D --defined-only "$plugin" | awk '{print $2 " " $3}' | tr '\n' ' ')
  [ "$exports" = "D clap_entry " ] || [ "$exports" = "R clap_entry " ] ||
    fail "exports '$exports', not the data record clap_entry alone"
  check_elf_runtime "$plugin" "$readelf"
fi
echo "check_binary: $plugin: ok"
