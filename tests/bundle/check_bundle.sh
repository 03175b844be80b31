#!/usr/bin/env bash
# Builds the three macOS bundles here (scripts/build-macos-bundles.sh: Debian's clang and
# ld64.lld against the stand-in headers and .tbd stubs of tests/bundle/sysroot) and checks their
# files. Nothing of them runs here.
#
#   tests/bundle/check_bundle.sh [BUILD_DIR]     (default build/bundle)
#
# For FenmoorAU.component, Fenmoor.clap and Fenmoor.vst3:
#   - the bundle holds exactly its files (Info.plist, PkgInfo where the format has one, the
#     executable, the VST3's moduleinfo.json);
#   - the executable is universal (arm64 and x86_64), each slice an MH_BUNDLE;
#   - each slice exports exactly the format's entry points;
#   - only the expected load commands; it links exactly its libraries (the Audio Unit four
#     frameworks, libc++ and libSystem; CLAP and VST3 libc++ and libSystem); no run-path, no
#     weak or re-exported library;
#   - every imported symbol is bound to one of those and listed in that library's stub;
#   - minimum system versions 10.13 (x86_64) and 11.0 (arm64);
#   - the arm64 slice carries the linker's ad-hoc signature, every page hash right;
#   - Info.plist well-formed: package type, executable, an identifier under com.larkspire, the
#     version strings of VERSION; for the Audio Unit exactly one AudioComponents entry with
#     the unit's codes, name, numeric version and an exported factoryFunction.
# And every source of both slices was compiled with the project's floating-point flags.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="${1:-$root/build/bundle}"
sysroot="$here/sysroot"
version="$(head -n 1 "$root/VERSION")"

source "$root/scripts/llvm-tool.sh"
lipo="$(llvm_tool llvm-lipo)" && otool="$(llvm_tool llvm-otool)" && nm="$(llvm_tool llvm-nm)" &&
  objdump="$(llvm_tool llvm-objdump)" || exit 1

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

bash "$root/scripts/build-macos-bundles.sh" "$out" >/dev/null || { echo "FAIL: the bundles do not build"; exit 1; }
out="$(cd "$out" && pwd)"
work=$(mktemp -d "${TMPDIR:-/tmp}/fenmoor-bundle-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
archs=(arm64 x86_64)
for arch in "${archs[@]}"; do
  grep -E "warning:" "$out/$arch.log" && fail "$arch: compiler or linker warnings"
done

declare -A minimum=([x86_64]=10.13 [arm64]=11.0)
frameworks=/System/Library/Frameworks
declare -A stub_of=(
  [AudioToolbox]="$sysroot$frameworks/AudioToolbox.framework/AudioToolbox.tbd"
  [AudioUnit]="$sysroot$frameworks/AudioUnit.framework/AudioUnit.tbd"
  [CoreFoundation]="$sysroot$frameworks/CoreFoundation.framework/CoreFoundation.tbd"
  [CoreServices]="$sysroot$frameworks/CoreServices.framework/CoreServices.tbd"
  [libSystem]="$sysroot/usr/lib/libSystem.tbd"
  [libc++]="$sysroot/usr/lib/libc++.tbd"
)
runtime_dylibs="/usr/lib/libSystem.B.dylib
/usr/lib/libc++.1.dylib"
au_dylibs="$frameworks/AudioToolbox.framework/Versions/A/AudioToolbox
$frameworks/AudioUnit.framework/Versions/A/AudioUnit
$frameworks/CoreFoundation.framework/Versions/A/CoreFoundation
$frameworks/CoreServices.framework/Versions/A/CoreServices
$runtime_dylibs"
allowed_commands=" LC_SEGMENT_64 LC_DYLD_INFO_ONLY LC_SYMTAB LC_DYSYMTAB LC_UUID LC_BUILD_VERSION
 LC_VERSION_MIN_MACOSX LC_LOAD_DYLIB LC_FUNCTION_STARTS LC_DATA_IN_CODE LC_SOURCE_VERSION
 LC_CODE_SIGNATURE "

# check_bundle NAME "FILES" "EXPORTS" "DYLIBS": FILES and EXPORTS space-separated and sorted.
check_bundle() {
  local name=$1 files=$2 want_exports=$3 want_dylibs=$4
  local bundle="$out/$name" plist="$out/$name/Contents/Info.plist" executable binary
  executable="$(python3 -c 'import plistlib,sys; print(plistlib.load(open(sys.argv[1],"rb"))["CFBundleExecutable"])' "$plist" 2>/dev/null)" ||
    { fail "$name: $plist is not a readable property list"; return; }
  binary="$bundle/Contents/MacOS/$executable"
  [ -f "$binary" ] || { fail "$name: no executable Contents/MacOS/$executable"; return; }
  local have_files
  have_files="$(cd "$bundle" && find . -type f | sed 's|^\./||' | sort | xargs)"
  [ "$have_files" = "$files" ] || fail "$name: holds '$have_files', expected '$files'"
  if [ -e "$bundle/Contents/PkgInfo" ] && [ "$(cat "$bundle/Contents/PkgInfo")" != "BNDL????" ]; then
    fail "$name: PkgInfo is '$(cat "$bundle/Contents/PkgInfo")', expected BNDL????"
  fi

  local have_archs
  have_archs="$("$lipo" -archs "$binary" | xargs -n1 | sort | xargs)"
  [ "$have_archs" = "arm64 x86_64" ] || fail "$name: universal executable has architectures '$have_archs'"

  local arch thin exports commands c dylibs minos imports weak dylib symbol stub
  for arch in "${archs[@]}"; do
    thin="$work/$name.$arch"
    "$lipo" "$binary" -thin "$arch" -output "$thin" || { fail "$name $arch: no slice"; continue; }

    "$otool" -hv "$thin" | grep -q " BUNDLE " || fail "$name $arch: not an MH_BUNDLE"

    exports="$("$nm" -gU --format=just-symbols "$thin" | sort | xargs)"
    [ "$exports" = "$want_exports" ] || fail "$name $arch: exports are '$exports', expected '$want_exports'"

    commands="$("$otool" -l "$thin" | awk '$1 == "cmd" { print $2 }')"
    for c in $commands; do
      case "$allowed_commands" in *" $c "* | *" $c"$'\n'*) ;; *) fail "$name $arch: unexpected load command $c" ;; esac
    done
    dylibs="$("$otool" -L "$thin" | tail -n +2 | awk '{ print $1 }' | sort)"
    [ "$dylibs" = "$want_dylibs" ] || fail "$name $arch: links $(echo $dylibs)"

    case "$arch" in
      arm64) minos="$("$otool" -l "$thin" | awk '$1 == "minos" { print $2 }')" ;;
      *) minos="$("$otool" -l "$thin" | awk '/LC_VERSION_MIN_MACOSX/ { v = 1 } v && $1 == "version" { print $2; exit }')"
         [ -n "$minos" ] || minos="$("$otool" -l "$thin" | awk '$1 == "minos" { print $2 }')" ;;
    esac
    [ "$minos" = "${minimum[$arch]}" ] || fail "$name $arch: minimum macOS '$minos', expected ${minimum[$arch]}"

    # Every import: bound to one of the linked libraries and listed in its stub.
    imports="$("$objdump" --macho --bind --lazy-bind "$thin" |
      awk '$1 ~ /^__DATA/ { print $(NF-1), $NF }' | sort -u)"
    weak="$("$objdump" --macho --weak-bind "$thin" | awk '$1 ~ /^__DATA/')"
    [ -z "$weak" ] || fail "$name $arch: weak bindings: $weak"
    [ -n "$imports" ] || fail "$name $arch: no imports found (the bind tables could not be read)"
    while read -r dylib symbol; do
      [ -n "$dylib" ] || continue
      stub="${stub_of[$dylib]:-}"
      if [ -z "$stub" ]; then
        fail "$name $arch: $symbol comes from unexpected $dylib"
      elif ! sed -n '/symbols:/,/\]/p' "$stub" | sed 's/.*symbols://' | tr -s '[], ' '\n' | grep -qxF "$symbol"; then
        fail "$name $arch: $symbol (from $dylib) is not listed in its stub"
      fi
    done <<<"$imports"

    # The linker signs the arm64 slice ad hoc (macOS runs no unsigned arm64 code): every page
    # hash is recomputed.
    if [ "$arch" = arm64 ]; then
      python3 "$here/code_signature.py" "$thin" >"$work/signature.log" ||
        fail "$name arm64: $(cat "$work/signature.log")"
    fi
  done

  python3 - "$plist" "$executable" "$version" <<'PY' || fail "$name: Info.plist"
import plistlib, sys
plist_path, executable, version = sys.argv[1:]
info = plistlib.load(open(plist_path, "rb"))
problems = []
def expect(key, want):
    if info.get(key) != want: problems.append(f"{key} is {info.get(key)!r}, expected {want!r}")
expect("CFBundlePackageType", "BNDL")
expect("CFBundleSignature", "????")
expect("CFBundleInfoDictionaryVersion", "6.0")
expect("CFBundleExecutable", executable)
expect("CFBundleShortVersionString", version)
expect("CFBundleVersion", version)
identifier = info.get("CFBundleIdentifier")
if not isinstance(identifier, str) or not identifier.startswith("com.larkspire."):
    problems.append(f"CFBundleIdentifier {identifier!r} is not under com.larkspire")
for p in problems: print("  " + p)
sys.exit(1 if problems else 0)
PY
}

check_bundle FenmoorAU.component "Contents/Info.plist Contents/MacOS/FenmoorAU" \
  "_FenmoorEntry _FenmoorFactory" "$au_dylibs"
check_bundle Fenmoor.clap "Contents/Info.plist Contents/MacOS/Fenmoor Contents/PkgInfo" \
  "_clap_entry" "$runtime_dylibs"
check_bundle Fenmoor.vst3 \
  "Contents/Info.plist Contents/MacOS/Fenmoor Contents/PkgInfo Contents/Resources/moduleinfo.json" \
  "_GetPluginFactory _bundleEntry _bundleExit" "$runtime_dylibs"

# The signature check itself: one flipped code byte must be found.
python3 - "$work/Fenmoor.clap.arm64" "$work/flipped" <<'PY' &&
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[len(data) // 3] ^= 1
open(sys.argv[2], "wb").write(data)
PY
  ! python3 "$here/code_signature.py" "$work/flipped" >/dev/null ||
  fail "the signature check passes a slice with a changed byte"

# The Audio Unit's registration against the product's identity as the code was built with it
# (the generated product_identity.h) and VERSION; the VST3's moduleinfo.json names the version
# too.
python3 - "$out/FenmoorAU.component/Contents/Info.plist" "$out/${archs[0]}/generated/product_identity.h" "$version" \
  "$out/Fenmoor.vst3/Contents/Resources/moduleinfo.json" <<'PY' || fail "FenmoorAU.component Info.plist or Fenmoor.vst3 moduleinfo.json"
import json, plistlib, re, sys
plist_path, header_path, version, moduleinfo_path = sys.argv[1:]
info = plistlib.load(open(plist_path, "rb"))
header = open(header_path).read()
def code(name):
    return re.search(name + r' = fourCharCode\("(.{4})"\)', header).group(1)
major, minor, patch = (int(x) for x in version.split("."))
numeric = major << 16 | minor << 8 | patch
unit_version = int(re.search(r"auVersion = (0x[0-9A-Fa-f]+)", header).group(1), 16)
problems = []
def expect(what, got, want):
    if got != want: problems.append(f"{what} is {got!r}, expected {want!r}")
expect("the unit's version number", unit_version, numeric)
components = info.get("AudioComponents")
if not isinstance(components, list) or len(components) != 1:
    problems.append(f"AudioComponents is {components!r}, expected one entry")
else:
    c = components[0]
    expect("type", c.get("type"), "aufx")
    expect("subtype", c.get("subtype"), code("auSubType"))
    expect("manufacturer", c.get("manufacturer"), code("auManufacturer"))
    expect("name", c.get("name"), "larkspire: Fenmoor")
    expect("version", c.get("version"), numeric)
    expect("factoryFunction", c.get("factoryFunction"), "FenmoorFactory")
moduleinfo = json.load(open(moduleinfo_path))
expect("moduleinfo Version", moduleinfo.get("Version"), version + ".0")
for p in problems: print("  " + p)
sys.exit(1 if problems else 0)
PY

# The project's floating-point flags on every source of both slices.
for arch in "${archs[@]}"; do
  python3 - "$out/$arch/compile_commands.json" <<'PY' || fail "$arch: sources compiled without the floating-point flags"
import json, sys
entries = json.load(open(sys.argv[1]))
bad = [e["file"] for e in entries
       if "-ffp-contract=off" not in e["command"] or "-ffast-math" in e["command"]
       or "-ffp-contract=fast" in e["command"] or "-Ofast" in e["command"]]
for f in bad: print("  " + f)
sys.exit(1 if bad or not entries else 0)
PY
done

if [ "$failures" -gt 0 ]; then
  echo "bundle check: $failures failure(s)"
  exit 1
fi
echo "bundle check: $out/FenmoorAU.component, Fenmoor.clap and Fenmoor.vst3 are universal MH_BUNDLEs (arm64 11.0 signed ad hoc, x86_64 10.13) exporting only their entry points, importing only what their stubs list, with valid Info.plist files"
