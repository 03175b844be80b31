#!/usr/bin/env bash
# Checks a built plug-in file: the Linux .so exports exactly VSTPluginMain and main, needs no
# executable stack and no C++ runtime library; a Windows DLL exports exactly those two names
# and imports only system DLLs. Exit 77 (skipped) when the inspecting tool is missing.
#   check_binary.sh PLUGIN NM READELF OBJDUMP
set -u
plugin=$1 nm=${2:-} readelf=${3:-} objdump=${4:-}
fail() { echo "check_binary: $plugin: $*" >&2; exit 1; }
[ -f "$plugin" ] || fail "missing"

case "$plugin" in
*.so)
  [ -x "$nm" ] && [ -x "$readelf" ] || { echo "nm or readelf missing: skipped"; exit 77; }
  exports=$("$nm" -D --defined-only "$plugin" | awk '{print $3}' | sort | tr '\n' ' ')
  [ "$exports" = "VSTPluginMain main " ] || fail "exports '$exports', not VSTPluginMain and main"
  addresses=$("$nm" -D --defined-only "$plugin" | awk '{print $1}' | sort -u | wc -l)
  [ "$addresses" -eq 1 ] || fail "main is not the same function as VSTPluginMain"
  "$readelf" -lW "$plugin" | grep GNU_STACK | grep -q 'RWE' && fail "needs an executable stack"
  needed=$("$readelf" -d "$plugin" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | tr '\n' ' ')
  sanitized=0
  case " $needed" in *" libasan.so"*) sanitized=1 ;; esac
  for lib in $needed; do
    case "$lib" in
    libc.so.*|libm.so.*|ld-linux*|libdl.so.*|libpthread.so.*) ;;
    # Sanitizer builds (never shipped) keep the shared runtimes.
    lib*san.so.*|libstdc++.so.*|libgcc_s.so.*) [ "$sanitized" -eq 1 ] || fail "needs $lib" ;;
    *) fail "needs $lib" ;;
    esac
  done
  ;;
*.dll)
  [ -x "$objdump" ] || { echo "x86_64-w64-mingw32-objdump missing: skipped"; exit 77; }
  dump=$("$objdump" -p "$plugin") || fail "objdump failed"
  imports=$(printf '%s\n' "$dump" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
  for lib in $imports; do
    case "$lib" in
    kernel32.dll|msvcrt.dll|user32.dll|advapi32.dll|ntdll.dll) ;;
    *) fail "imports $lib, which users do not have" ;;
    esac
  done
  exports=$(printf '%s\n' "$dump" | awk '/^\[Ordinal\/Name Pointer\] Table/{on=1; next} on && /^[[:space:]]*\[ *[0-9]+\] [A-Za-z_]/{print $3} on && /^$/{on=0}' | sort | tr '\n' ' ')
  [ "$exports" = "VSTPluginMain main " ] || fail "exports '$exports', not VSTPluginMain and main"
  ;;
*) fail "neither .so nor .dll" ;;
esac
echo "check_binary: $plugin: ok"
