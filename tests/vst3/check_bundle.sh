#!/usr/bin/env bash
# Checks the built VST 3 bundle: its binary sits where hosts look for it and is named after
# the bundle, moduleinfo.json is there and is valid JSON; the Linux .so exports exactly
# GetPluginFactory, ModuleEntry and ModuleExit, needs no executable stack and no C++ runtime
# library; a Windows binary exports exactly GetPluginFactory, InitDll and ExitDll (undecorated)
# and imports only system DLLs. Exit 77 (skipped) when the inspecting tool is missing.
#   check_bundle.sh BINARY NM READELF OBJDUMP
set -u
binary=$1 nm=${2:-} readelf=${3:-} objdump=${4:-}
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
  "$readelf" -lW "$binary" | grep GNU_STACK | grep -q 'RWE' && fail "needs an executable stack"
  needed=$("$readelf" -d "$binary" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | tr '\n' ' ')
  sanitized=0
  case " $needed" in *" libasan.so"*) sanitized=1 ;; esac
  for lib in $needed; do
    case "$lib" in
    libc.so.*|libm.so.*|ld-linux*|libdl.so.*|libpthread.so.*) ;;
    lib*san.so.*|libstdc++.so.*|libgcc_s.so.*) [ "$sanitized" -eq 1 ] || fail "needs $lib" ;;
    *) fail "needs $lib" ;;
    esac
  done
  ;;
*-win)
  [ "$(basename "$binary")" = "$stem.vst3" ] || fail "not named $stem.vst3"
  [ -x "$objdump" ] || { echo "objdump for Windows binaries missing: skipped"; exit 77; }
  dump=$("$objdump" -p "$binary") || fail "objdump failed"
  imports=$(printf '%s\n' "$dump" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
  for lib in $imports; do
    case "$lib" in
    kernel32.dll|msvcrt.dll|user32.dll|advapi32.dll|ntdll.dll) ;;
    *) fail "imports $lib, which users do not have" ;;
    esac
  done
  exports=$(printf '%s\n' "$dump" | awk '/^\[Ordinal\/Name Pointer\] Table/{on=1; next} on && /^[[:space:]]*\[ *[0-9]+\] [A-Za-z_]/{print $3} on && /^$/{on=0}' | sort | tr '\n' ' ')
  [ "$exports" = "ExitDll GetPluginFactory InitDll " ] || fail "exports '$exports'"
  ;;
*) fail "unknown platform folder $arch" ;;
esac
echo "check_bundle: $binary: ok"
