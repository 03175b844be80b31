#!/usr/bin/env bash
# The LV2 bundle through Debian's LV2 tools:
#   - the library exports lv2_descriptor alone and needs only the C library,
#   - lv2_validate and sord_validate (against the LV2 schemas) find nothing wrong,
#   - lv2ls lists the plug-in and lv2info shows its ports, ranges and presets,
#   - lv2file renders a file through the bundle with the same bits as fenmoor-render with the
#     same values. Both processes draw their noise seeds from the test's own rand
#     (LD_PRELOAD of RAND_LIBRARY), so even the near-silence noise is the same.
#   lv2_tools.sh BUNDLE FENMOOR_RENDER RAND_LIBRARY
set -u
bundle=$(readlink -f "$1") render=$(readlink -f "$2") rand_library=$(readlink -f "$3")
uri=urn:larkspire:fenmoor

for tool in lv2_validate sord_validate lv2ls lv2info lv2file sox; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

failures=0
ok() { echo "ok: $1"; }
fail() { echo "FAILED: $1"; failures=$((failures + 1)); }
expect() {  # expect WHAT TEXT PATTERN
  if printf '%s\n' "$2" | grep -Eq -- "$3"; then ok "$1"; else fail "$1: no /$3/ in:"; printf '%s\n' "$2"; fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A plug-in folder that holds this bundle alone.
mkdir "$work/lv2" && ln -s "$bundle" "$work/lv2/fenmoor.lv2"
export LV2_PATH="$work/lv2"

library="$bundle/fenmoor.so"
exports=$(nm -D --defined-only "$library" 2>&1 | awk '{print $NF}')
[ "$exports" = "lv2_descriptor" ] && ok "exports lv2_descriptor alone" ||
  { fail "exports:"; printf '%s\n' "$exports"; }
needed=$(readelf -d "$library" 2>&1 | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' |
         grep -Ev '^(libc|libm|ld-linux-x86-64)\.so')
[ -z "$needed" ] && ok "needs only the C library" || { fail "needs:"; printf '%s\n' "$needed"; }

validated() {  # validated WHAT OUTPUT: "Found 0 errors" and no error or warning line
  if printf '%s\n' "$2" | grep -q '^Found 0 errors' &&
     ! printf '%s\n' "$2" | grep -Eiq '^(error|warning)'; then
    ok "$1"
  else
    fail "$1:"; printf '%s\n' "$2"
  fi
}
validated "lv2_validate" "$(lv2_validate "$bundle"/*.ttl 2>&1)"
# This machine's own lv2-dev (the 64-bit ARM build may have installed its arm64 one beside it).
mapfile -t schemas < <(dpkg -L "lv2-dev:$(dpkg --print-architecture)" | grep '^/usr/lib/lv2/.*\.ttl$')
validated "sord_validate" "$(sord_validate "${schemas[@]}" "$bundle"/*.ttl 2>&1)"

expect "lv2ls lists the plug-in" "$(lv2ls 2>&1)" "^$uri\$"
info=$(lv2info "$uri" 2>&1)
expect "lv2info: name" "$info" 'Name: +Fenmoor$'
expect "lv2info: latency" "$info" 'Has latency: +yes'
expect "lv2info: state" "$info" 'state#interface'
expect "lv2info: presets" "$info" 'Presets:'
for symbol in in_left in_right out_left out_right damping unsolid unreflc predelay dry_wet distance latency; do
  expect "lv2info: port $symbol" "$info" "Symbol: +$symbol\$"
done
ports=$(printf '%s\n' "$info" | grep -c '^	Port [0-9]*:')
[ "$ports" -eq 11 ] && ok "lv2info: 11 ports" || fail "lv2info: $ports ports, not 11"
damping=$(printf '%s\n' "$info" | sed -n '/Symbol: *damping$/,/^$/p')
expect "lv2info: Damping maximum 9" "$damping" 'Maximum: +9\.0+$'
expect "lv2info: Damping default 6" "$damping" 'Default: +6\.0+$'
expect "lv2info: Damping integer" "$(printf '%s\n' "$info" | sed -n '/Symbol: *damping$/,/Port 5/p')" 'lv2core#integer'
predelay=$(printf '%s\n' "$info" | sed -n '/Symbol: *predelay$/,/^$/p')
expect "lv2info: Predlay default is the stored 0.54" "$predelay" 'Default: +0\.540+$'

# One second of the example, stereo, 32-bit float.
example="$(dirname "$0")/../../examples/dry.wav"
sox "$example" -b 32 -e floating-point -c 2 "$work/in.wav" trim 0 1.0 remix 1 1v0.5 ||
  { echo "FAILED: sox could not make the input"; exit 1; }
frames=$(soxi -s "$work/in.wav" 2>/dev/null)
data_bytes=$((frames * 2 * 4))

lv2render() {  # lv2render OUT PORT:VALUE...
  local out=$1; shift
  local args=()
  for p in "$@"; do args+=(-p "$p"); done
  LD_PRELOAD="$rand_library" lv2file --ignore-clipping -i "$work/in.wav" -o "$out" "${args[@]}" \
    "$uri" >"$work/lv2file.log" 2>&1 || { cat "$work/lv2file.log"; return 1; }
}
samedata() { cmp -s <(tail -c "$data_bytes" "$1") <(tail -c "$data_bytes" "$2"); }

# Steps 4, 1, 2 are what a host storing 0.45, 0.25, 0.5 selects; the other ports carry the
# stored values themselves.
ports=(damping:4 unsolid:1 unreflc:2 predelay:0.3149 dry_wet:0.7 distance:0.25)
values=0.45,0.25,0.5,0.3149,0.7,0.25
if lv2render "$work/lv2.wav" "${ports[@]}" &&
   LD_PRELOAD="$rand_library" "$render" -q --tail 0 --vst-values "$values" \
     "$work/in.wav" "$work/render.wav"; then
  if [ "$(soxi -s "$work/lv2.wav" 2>/dev/null)" = "$frames" ] && samedata "$work/lv2.wav" "$work/render.wav"; then
    ok "lv2file equals fenmoor-render bit for bit"
  else
    fail "lv2file and fenmoor-render differ"
  fi
  # The comparison hears a Predlay change within one prime index (314): the untruncated value
  # moves the first diffuser from index 159 to 160.
  lv2render "$work/other.wav" "${ports[@]:0:3}" predelay:0.3153 "${ports[@]:4}" &&
    ! samedata "$work/lv2.wav" "$work/other.wav" && ok "a Predlay change within its index is heard" ||
    fail "Predlay 0.3149 and 0.3153 sound the same"
  # Presets load: the factory default preset renders as the default ports do.
  lv2render "$work/defaults.wav" &&
    LD_PRELOAD="$rand_library" lv2file --ignore-clipping -i "$work/in.wav" -o "$work/preset.wav" \
      -P Default "$uri" >/dev/null 2>&1 && samedata "$work/defaults.wav" "$work/preset.wav" &&
    ok "the Default preset sounds as the defaults" || fail "the Default preset differs from the defaults"
else
  fail "a render failed"
fi

[ "$failures" -eq 0 ] && echo "all LV2 tool checks passed" || echo "$failures LV2 tool checks failed"
[ "$failures" -eq 0 ]
