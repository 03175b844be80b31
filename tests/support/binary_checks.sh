# Shell functions the plug-in file checks share (sourced, not run). Each expects fail() to be
# defined by the caller: it prints one line and exits 1.

# A Linux shared object: no executable stack, and only the C library's own libraries needed
# (a sanitizer build, never shipped, also keeps the shared C++ and sanitizer runtimes).
#   check_elf_runtime BINARY READELF
check_elf_runtime() {
  local binary=$1 readelf=$2 needed sanitized=0 lib
  "$readelf" -lW "$binary" | grep GNU_STACK | grep -q 'RWE' && fail "needs an executable stack"
  needed=$("$readelf" -d "$binary" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | tr '\n' ' ')
  case " $needed" in *" libasan.so"*) sanitized=1 ;; esac
  for lib in $needed; do
    case "$lib" in
    libc.so.*|libm.so.*|ld-linux*|libdl.so.*|libpthread.so.*) ;;
    lib*san.so.*|libstdc++.so.*|libgcc_s.so.*) [ "$sanitized" -eq 1 ] || fail "needs $lib" ;;
    *) fail "needs $lib" ;;
    esac
  done
}

# A Windows DLL's `objdump -p` text: only system DLLs imported.
#   check_pe_imports DUMP
check_pe_imports() {
  local lib
  for lib in $(printf '%s\n' "$1" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u); do
    case "$lib" in
    kernel32.dll|msvcrt.dll|user32.dll|advapi32.dll|ntdll.dll) ;;
    *) fail "imports $lib, which users do not have" ;;
    esac
  done
}

# The names a Windows DLL exports, sorted, each followed by a space.
#   pe_exports DUMP
pe_exports() {
  printf '%s\n' "$1" | awk '/^\[Ordinal\/Name Pointer\] Table/{on=1; next}
    on && /^[[:space:]]*\[ *[0-9]+\] [A-Za-z_]/{print $3} on && /^$/{on=0}' | sort | tr '\n' ' '
}
