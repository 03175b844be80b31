#!/usr/bin/env bash
# Runs inside scripts/with-wine.sh: the Windows fenmoor-render.exe against the Linux build's
# fenmoor-render, both on the same files in one scratch folder.
#   windows_render.sh WINDOWS-RENDER.EXE LINUX-RENDER EXAMPLE.wav PLUGIN-FOLDER CRT-RAND.so
# Every WAV encoding read and written (PCM 16, 24 and 32-bit, float 32 and 64-bit), mono, stereo
# and six channels, and a batch on three jobs give the same bytes; bad inputs give the same
# one-line errors and exit codes. The Windows VST 2.4, CLAP and VST3 plug-ins through --plugin
# draw their seeds from the Windows C library: they give the bytes of the Linux renderer whose
# rand is that generator (CRT-RAND.so, preloaded). Prints one line per check; exits non-zero on
# a failure.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
win=$1 lin=$2 example=$3 plugins=$4 crt_rand=$5
scratch=$(mktemp -d "${TMPDIR:-/tmp}/fenmoor-win-render.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
cp "$example" dry.wav

# shellcheck source=../support/named_checks.sh
source "$here/../support/named_checks.sh"
# Both renderers with the same arguments, each output under its own prefix (w- and l-).
both() {  # both OUTPUT-NAME ARGUMENTS-BEFORE-IT...
  local out=$1; shift
  wine "$win" -q "$@" "w-$out" && "$lin" -q "$@" "l-$out" && cmp "w-$out" "l-$out"
}

encodings() {
  local f
  for f in pcm16 pcm24 pcm32 float double; do
    both "$f.wav" --format "$f" dry.wav || return 1
    # That file read back: each encoding as input.
    both "from-$f.wav" --tail 0.2 "l-$f.wav" || return 1
  done
}
check "every WAV encoding written and read gives the Linux bytes" encodings

channels() {
  # The example is mono: a wet copy of it makes the other channels.
  "$lin" -q --tail 0 --format pcm24 --mix 1 --damping 2 dry.wav wet.wav &&
    sox -q -M dry.wav wet.wav stereo.wav &&
    sox -q -M dry.wav wet.wav wet.wav dry.wav dry.wav wet.wav six.wav &&
    [ "$(soxi -c stereo.wav)" = 2 ] && [ "$(soxi -c six.wav)" = 6 ] &&
    both stereo.wav --tail 0.3 --distance 0.5 stereo.wav &&
    both au-six.wav --as au --tail 0.3 six.wav &&
    both au-mono.wav --as au --predelay 81 --tail 0.3 dry.wav &&
    both impulse.wav --impulse --rate 96000 --damping 4 --tail 0.5
}
check "mono, stereo, six channels (--as au) and an impulse response give the Linux bytes" channels

batch() {
  mkdir -p w-out l-out &&
    wine "$win" -q -j 3 --preset small-room dry.wav l-pcm16.wav l-pcm24.wav -o w-out &&
    "$lin" -q -j 3 --preset small-room dry.wav l-pcm16.wav l-pcm24.wav -o l-out &&
    for f in dry.wav l-pcm16.wav l-pcm24.wav; do cmp "w-out/$f" "l-out/$f" || return 1; done
}
check "a batch on three jobs gives the Linux bytes" batch

windows_plugins() {
  LD_PRELOAD="$crt_rand" "$lin" -q --tail 0.5 dry.wav l-crt.wav || return 1
  local plugin
  for plugin in Fenmoor64.dll win64/Fenmoor.clap Fenmoor.vst3; do
    wine "$win" -q --tail 0.5 --plugin "$plugins/$plugin" dry.wav w-plugin.wav &&
      cmp l-crt.wav w-plugin.wav && rm -f w-plugin.wav || { echo "through $plugin"; return 1; }
  done
}
check "the Windows plug-ins through --plugin give the Linux bytes with the Windows C library's rand" windows_plugins

# The same message (line endings aside) and exit code from both, and no file left behind.
same_error() {  # same_error ARGUMENTS...
  local w l wcode lcode
  # (pipefail: the status of a substitution is the renderer's, not that of tr)
  w=$(wine "$win" "$@" 2>&1 >/dev/null | tr -d '\r'); wcode=$?
  l=$("$lin" "$@" 2>&1 >/dev/null); lcode=$?
  echo "windows ($wcode): $w"
  echo "linux   ($lcode): $l"
  [ "$w" = "$l" ] && [ "$wcode" = "$lcode" ] && [ "$wcode" -ne 0 ] && [ "$(echo "$l" | wc -l)" -eq 1 ]
}
errors() {
  printf 'not a sound\n' > text.wav
  : > exists.wav
  same_error missing.wav out1.wav &&
    same_error text.wav out2.wav &&
    same_error dry.wav exists.wav &&
    same_error dry.wav dry.wav --force &&
    same_error --damping 12 dry.wav out3.wav &&
    same_error --format pcm12 dry.wav out4.wav &&
    same_error --bogus dry.wav out5.wav &&
    same_error dry.wav out.xyz ||
    return 1
  # A plug-in that does not load: the reason is the system loader's own, the form the same.
  local w code
  w=$(wine "$win" --plugin no-such-plugin.dll dry.wav out6.wav 2>&1 >/dev/null | tr -d '\r'); code=$?
  [ "$code" -eq 2 ] && [ "$(echo "$w" | wc -l)" -eq 1 ] &&
    [[ "$w" == "fenmoor-render: cannot load plug-in: "* ]] || { echo "plug-in: $w"; return 1; }
  # No output and no hidden temporary file left.
  local left
  left=$(find . -maxdepth 1 \( -name 'out[0-9].wav' -o -name '.*' \) ! -name . | head -n 1)
  [ ! -s exists.wav ] && [ -z "$left" ] || { echo "left behind: $left"; return 1; }
}
check "bad inputs: the same one-line errors and exit codes, nothing written" errors

checks_summary
