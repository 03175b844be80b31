#!/usr/bin/env bash
# Builds FenmoorAU.component for macOS here, from the build's own Apple branch, and checks the
# bundle's files. Compile and link only: nothing of it runs here.
#
#   tests/bundle/check_bundle.sh [BUILD_DIR]     (default build/bundle)
#
# Each architecture (arm64, x86_64) is configured and built in its own tree with Debian's clang
# and ld64.lld against the stand-in headers and .tbd stubs of tests/bundle/sysroot; llvm-lipo
# joins the two slices into the bundle laid out as CMake lays it out. Then:
#   - the bundle holds Contents/Info.plist and Contents/MacOS/<CFBundleExecutable>;
#   - the executable is universal (arm64 and x86_64), each slice an MH_BUNDLE;
#   - each slice exports exactly _FenmoorEntry and _FenmoorFactory;
#   - only the expected load commands, linking exactly the four frameworks, libc++ and
#     libSystem; no run-path, no weak or re-exported library;
#   - every imported symbol is bound to one of those and listed in that library's stub;
#   - minimum system versions 10.13 (x86_64) and 11.0 (arm64);
#   - every source compiled with the project's floating-point flags;
#   - Info.plist well-formed, with exactly one AudioComponents entry: type aufx, the unit's
#     subtype and manufacturer codes, its name, its version, and an exported factoryFunction.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="${1:-$root/build/bundle}"
sysroot="$here/sysroot"

tool() {
  local name
  for name in "$1" "$1-14"; do
    command -v "$name" >/dev/null 2>&1 && { command -v "$name"; return; }
  done
  local dir
  dir="$(llvm-config --bindir 2>/dev/null || echo /usr/lib/llvm-14/bin)"
  [ -x "$dir/$1" ] && { echo "$dir/$1"; return; }
  echo "check_bundle.sh: $1 not found (package llvm or lld)" >&2
  exit 1
}
lipo="$(tool llvm-lipo)"
otool="$(tool llvm-otool)"
nm="$(tool llvm-nm)"
objdump="$(tool llvm-objdump)"
tool ld64.lld >/dev/null

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

bash "$root/scripts/build-macos-bundles.sh" "$out" >/dev/null || { echo "FAIL: the bundles do not build"; exit 1; }
archs=(arm64 x86_64)
for arch in "${archs[@]}"; do
  grep -E "warning:" "$out/$arch.log" && fail "$arch: compiler or linker warnings"
done
bundle="$out/FenmoorAU.component"
plist="$bundle/Contents/Info.plist"
executable="$(python3 -c 'import plistlib,sys; print(plistlib.load(open(sys.argv[1],"rb"))["CFBundleExecutable"])' "$plist" 2>/dev/null)" ||
  { echo "FAIL: $plist is not a readable property list"; exit 1; }
binary="$bundle/Contents/MacOS/$executable"
[ -f "$binary" ] || { echo "FAIL: no executable Contents/MacOS/$executable"; exit 1; }
[ "$(find "$bundle" -type f | sed "s|^$bundle/||" | sort | tr '\n' ' ')" = "Contents/Info.plist Contents/MacOS/$executable " ] ||
  fail "the bundle holds other files: $(find "$bundle" -type f)"

have_archs="$("$lipo" -archs "$binary" | xargs -n1 | sort | xargs)"
[ "$have_archs" = "arm64 x86_64" ] || fail "universal executable has architectures '$have_archs'"

# The minimum system versions of the slices; the dylibs every slice links.
declare -A minimum=([x86_64]=10.13 [arm64]=11.0)
frameworks=/System/Library/Frameworks
expected_dylibs="$frameworks/AudioToolbox.framework/Versions/A/AudioToolbox
$frameworks/AudioUnit.framework/Versions/A/AudioUnit
$frameworks/CoreFoundation.framework/Versions/A/CoreFoundation
$frameworks/CoreServices.framework/Versions/A/CoreServices
/usr/lib/libSystem.B.dylib
/usr/lib/libc++.1.dylib"
declare -A stub_of=(
  [AudioToolbox]="$sysroot$frameworks/AudioToolbox.framework/AudioToolbox.tbd"
  [AudioUnit]="$sysroot$frameworks/AudioUnit.framework/AudioUnit.tbd"
  [CoreFoundation]="$sysroot$frameworks/CoreFoundation.framework/CoreFoundation.tbd"
  [CoreServices]="$sysroot$frameworks/CoreServices.framework/CoreServices.tbd"
  [libSystem]="$sysroot/usr/lib/libSystem.tbd"
  [libc++]="$sysroot/usr/lib/libc++.tbd"
)
allowed_commands=" LC_SEGMENT_64 LC_DYLD_INFO_ONLY LC_SYMTAB LC_DYSYMTAB LC_UUID LC_BUILD_VERSION
 LC_VERSION_MIN_MACOSX LC_LOAD_DYLIB LC_FUNCTION_STARTS LC_DATA_IN_CODE LC_SOURCE_VERSION
 LC_CODE_SIGNATURE "

for arch in "${archs[@]}"; do
  thin="$out/$arch.thin"
  "$lipo" "$binary" -thin "$arch" -output "$thin" || { fail "$arch: no slice"; continue; }

  "$otool" -hv "$thin" | grep -q " BUNDLE " || fail "$arch: not an MH_BUNDLE"

  exports="$("$nm" -gU --format=just-symbols "$thin" | sort | tr '\n' ' ')"
  [ "$exports" = "_FenmoorEntry _FenmoorFactory " ] || fail "$arch: exports are '$exports'"

  commands="$("$otool" -l "$thin" | awk '$1 == "cmd" { print $2 }')"
  for c in $commands; do
    case "$allowed_commands" in *" $c "* | *" $c"$'\n'*) ;; *) fail "$arch: unexpected load command $c" ;; esac
  done
  dylibs="$("$otool" -L "$thin" | tail -n +2 | awk '{ print $1 }' | sort)"
  [ "$dylibs" = "$expected_dylibs" ] || fail "$arch: links $(echo $dylibs)"

  case "$arch" in
    arm64) version="$("$otool" -l "$thin" | awk '$1 == "minos" { print $2 }')" ;;
    *) version="$("$otool" -l "$thin" | awk '/LC_VERSION_MIN_MACOSX/ { v = 1 } v && $1 == "version" { print $2; exit }')"
       [ -n "$version" ] || version="$("$otool" -l "$thin" | awk '$1 == "minos" { print $2 }')" ;;
  esac
  [ "$version" = "${minimum[$arch]}" ] || fail "$arch: minimum macOS '$version', expected ${minimum[$arch]}"

  # Every import: bound to one of the linked libraries and listed in its stub.
  imports="$("$objdump" --macho --bind --lazy-bind "$thin" |
    awk '$1 ~ /^__DATA/ { print $(NF-1), $NF }' | sort -u)"
  weak="$("$objdump" --macho --weak-bind "$thin" | awk '$1 ~ /^__DATA/')"
  [ -z "$weak" ] || fail "$arch: weak bindings: $weak"
  [ -n "$imports" ] || fail "$arch: no imports found (the bind tables could not be read)"
  while read -r dylib symbol; do
    [ -n "$dylib" ] || continue
    stub="${stub_of[$dylib]:-}"
    if [ -z "$stub" ]; then
      fail "$arch: $symbol comes from unexpected $dylib"
    elif ! sed -n '/symbols:/,/\]/p' "$stub" | sed 's/.*symbols://' | tr -s '[], ' '\n' | grep -qxF "$symbol"; then
      fail "$arch: $symbol (from $dylib) is not listed in its stub"
    fi
  done <<<"$imports"

  # The project's floating-point flags on every source of the slice.
  python3 - "$out/$arch/compile_commands.json" <<'EOF' || fail "$arch: sources compiled without the floating-point flags"
import json, sys
bad = [e["file"] for e in json.load(open(sys.argv[1]))
       if "-ffp-contract=off" not in e["command"] or "-ffast-math" in e["command"]]
for f in bad: print("  " + f)
sys.exit(1 if bad else 0)
EOF
done

# The property list against the unit's own codes and version.
python3 - "$plist" "$root/au/fenmoor_au.h" "$executable" "$exports" <<'EOF' || fail "Info.plist"
import plistlib, re, sys
plist_path, header_path, executable, exports = sys.argv[1:]
info = plistlib.load(open(plist_path, "rb"))
header = open(header_path).read()
def code(name):
    return re.search(name + r' = fourCharCode\("(.{4})"\)', header).group(1)
version = int(re.search(r"unitVersion = (0x[0-9A-Fa-f]+)", header).group(1), 16)
problems = []
def expect(what, got, want):
    if got != want: problems.append(f"{what} is {got!r}, expected {want!r}")
expect("CFBundlePackageType", info.get("CFBundlePackageType"), "BNDL")
expect("CFBundleExecutable", info.get("CFBundleExecutable"), executable)
components = info.get("AudioComponents")
if not isinstance(components, list) or len(components) != 1:
    problems.append(f"AudioComponents is {components!r}, expected one entry")
else:
    c = components[0]
    expect("type", c.get("type"), "aufx")
    expect("subtype", c.get("subtype"), code("componentSubType"))
    expect("manufacturer", c.get("manufacturer"), code("componentManufacturer"))
    expect("name", c.get("name"), "larkspire: Fenmoor")
    expect("version", c.get("version"), version)
    factory = c.get("factoryFunction")
    if not isinstance(factory, str) or "_" + factory not in exports.split():
        problems.append(f"factoryFunction {factory!r} is not exported")
for p in problems: print("  " + p)
sys.exit(1 if problems else 0)
EOF

if [ "$failures" -gt 0 ]; then
  echo "bundle check: $failures failure(s)"
  exit 1
fi
echo "bundle check: $bundle is a universal MH_BUNDLE (arm64 11.0, x86_64 10.13) with the two entries, its six libraries and a valid Info.plist"
