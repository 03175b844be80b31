# Sourced by the macOS bundle scripts: llvm_tool NAME prints the path of one of Debian's LLVM
# tools (NAME, NAME-14 or in llvm-config's folder), or says which package is missing and fails.
llvm_tool() {
  local name dir
  for name in "$1" "$1-14"; do
    command -v "$name" >/dev/null 2>&1 && { command -v "$name"; return 0; }
  done
  dir="$(llvm-config --bindir 2>/dev/null || echo /usr/lib/llvm-14/bin)"
  [ -x "$dir/$1" ] && { echo "$dir/$1"; return 0; }
  echo "$1 not found (packages llvm, lld, clang)" >&2
  return 1
}
