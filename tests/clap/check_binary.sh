#!/usr/bin/env bash
# Checks a built Fenmoor.clap: on Linux it exports exactly clap_entry, needs no executable
# stack and no C++ runtime library; a Windows build's file exports exactly clap_entry and
# imports only system DLLs. Exit 77 (skipped) when the inspecting tool is missing.
#   check_binary.sh PLUGIN NM READELF OBJDUMP
set -u
plugin=$1 nm=${2:-} readelf=${3:-} objdump=${4:-}
fail() { echo "check_binary: $plugin: $*" >&2; exit 1; }
[ -f "$plugin" ] || fail "missing"

if head -c 2 "$plugin" | grep -q '^MZ'; then
  [ -x "$objdump" ] || { echo "x86_64-w64-mingw32-objdump missing: skipped"; exit 77; }
  dump=$("$objdump" -p "$plugin") || fail "objdump failed"
  imports=$(printf '%s\n' "$dump" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
  for lib in $imports; do
    case "$lib" in
    kernel32.dll|msvcrt.dll|user32.dll|advapi32.dll|ntdll.dll) ;;
    *) fail "imports $lib, which users do not have" ;;
    esac
  done
  exports=$(printf '%s\n' "$dump" | awk '/^\[Ordinal\/Name Pointer\] Table/{on=1; next} on && /^[[:space:]]*\[ *[0-9]+\] [A-Za-z_]/{print $3} on && /^$/{on=0}' | tr '\n' ' ')
  [ "$exports" = "clap_entry " ] || fail "exports '$exports', not clap_entry alone"
else
  [ -x "$nm" ] && [ -x "$readelf" ] || { echo "nm or readelf missing: skipped"; exit 77; }
  exports=$("$nm" -D --defined-only "$plugin" | awk '{print $2 " " $3}' | tr '\n' ' ')
  [ "$exports" = "D clap_entry " ] || [ "$exports" = "R clap_entry " ] ||
    fail "exports '$exports', not the data record clap_entry alone"
  "$readelf" -lW "$plugin" | grep GNU_STACK | grep -q 'RWE' && fail "needs an executable stack"
  needed=$("$readelf" -d "$plugin" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | tr '\n' ' ')
  sanitized=0
  case " $needed" in *" libasan.so"*) sanitized=1 ;; esac
  for lib in $needed; do
    case "$lib" in
    libc.so.*|libm.so.*|ld-linux*|libdl.so.*|libpthread.so.*) ;;
    lib*san.so.*|libstdc++.so.*|libgcc_s.so.*) [ "$sanitized" -eq 1 ] || fail "needs $lib" ;;
    *) fail "needs $lib" ;;
    esac
  done
fi
echo "check_binary: $plugin: ok"
