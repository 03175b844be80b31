#!/usr/bin/env bash
# Runs inside scripts/with-wine.sh (a fresh private prefix):
#   windows_installer.sh SETUP.EXE PLUGIN-FOLDER
# A silent install must add exactly the plug-ins and fenmoor-render.exe (byte-equal to the
# release's), the uninstaller and the programs-list entry, and leave the PATH alone; the installed
# 64-bit plug-in must load and the renderer run; the silent uninstall must leave the program
# folders and the registry as they were before. A second install with /PATH puts the program
# folder on the PATH (the renderer then runs by its name) and its uninstall takes it off again.
set -euo pipefail
setup=$1 plugins=$2
root="$(cd "$(dirname "$0")/../.." && pwd)"
stage="$root/build/release-stage/windows"
c="$WINEPREFIX/drive_c"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\larkspire Fenmoor'

# wine's reg.exe and the installer may see the entry through either registry view: ask both.
entry() { wine reg query "$key" /reg:64 "$@" 2>/dev/null || wine reg query "$key" /reg:32 "$@" 2>/dev/null; }
snapshot() { (cd "$c" && find "Program Files" "Program Files (x86)" | sort); }
system_path() {
  wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' /v Path 2>/dev/null |
    tr -d '\r' | sed -n 's/^ *Path *REG_[A-Z_]* *//p'
}
before=$(snapshot)
path_before=$(system_path)

# The installer finishes before wine returns.
wine "$setup" /S

expected=$( {
  echo "Program Files/Common Files/VST2/Fenmoor64.dll"
  echo "Program Files (x86)/Common Files/VST2/Fenmoor32.dll"
  echo "Program Files/larkspire/Fenmoor/Uninstall Fenmoor.exe"
  echo "Program Files/larkspire/Fenmoor/fenmoor-render.exe"
  if [ -e "$stage/clap/x64/Fenmoor.clap" ]; then
    echo "Program Files/Common Files/CLAP/Fenmoor.clap"
    echo "Program Files (x86)/Common Files/CLAP/Fenmoor.clap"
  fi
  [ -d "$stage/vst3/Fenmoor.vst3" ] &&
    (cd "$stage/vst3" && find Fenmoor.vst3 -type f | sed 's|^|Program Files/Common Files/VST3/|')
  true
} | sort)
added=$(comm -13 <(echo "$before") <(snapshot) | while read -r p; do [ -f "$c/$p" ] && echo "$p"; done | sort)
if [ "$added" != "$expected" ]; then
  echo "files added by the installer differ from the expected ones:"
  diff <(echo "$expected") <(echo "$added") || true
  exit 1
fi
cmp "$stage/vst2/Fenmoor64.dll" "$c/Program Files/Common Files/VST2/Fenmoor64.dll"
cmp "$stage/vst2/Fenmoor32.dll" "$c/Program Files (x86)/Common Files/VST2/Fenmoor32.dll"
entry /v DisplayVersion | tr -d '\r' | grep -q "$(head -n 1 "$root/VERSION")"
renderer="$c/Program Files/larkspire/Fenmoor/fenmoor-render.exe"
cmp "$stage/tools/fenmoor-render.exe" "$renderer"
wine "$renderer" --version | tr -d '\r' | grep -qx "fenmoor-render $(head -n 1 "$root/VERSION")"
[ "$(system_path)" = "$path_before" ] || { echo "the install without /PATH changed the PATH"; exit 1; }

host="$root/build/win64/tools/vsthost/fenmoor-vsthost.exe"
if [ -e "$host" ]; then
  wine "$host" info "$c/Program Files/Common Files/VST2/Fenmoor64.dll" | tr -d '\r' | grep -q Fenmoor
fi

# The uninstaller runs from a copy of itself in the temporary folder and returns at once:
# wait (at most a minute) for it to finish.
wine "$c/Program Files/larkspire/Fenmoor/Uninstall Fenmoor.exe" /S
for _ in $(seq 120); do
  [ "$(snapshot)" = "$before" ] && ! entry >/dev/null && break
  sleep 0.5
done
after=$(snapshot)
if [ "$after" != "$before" ]; then
  echo "the uninstall left the program folders changed:"
  diff <(echo "$before") <(echo "$after") || true
  exit 1
fi
if entry >/dev/null; then
  echo "the programs-list entry is still there"
  exit 1
fi

# Again with /PATH: the program folder joins the system's PATH, and leaves it on uninstall.
wine "$setup" /S /PATH
path_with=$(system_path)
case "$path_with" in
  "$path_before;C:\Program Files\larkspire\Fenmoor") ;;
  *) echo "the PATH after an install with /PATH: $path_with"; exit 1 ;;
esac
wine cmd /c "fenmoor-render --version" | tr -d '\r' | grep -q "^fenmoor-render " ||
  { echo "fenmoor-render does not run by its name from the PATH"; exit 1; }
wine "$c/Program Files/larkspire/Fenmoor/Uninstall Fenmoor.exe" /S
for _ in $(seq 120); do
  [ "$(snapshot)" = "$before" ] && ! entry >/dev/null && break
  sleep 0.5
done
[ "$(snapshot)" = "$before" ] || { echo "the second uninstall left files"; exit 1; }
[ "$(system_path)" = "$path_before" ] || { echo "the PATH after the uninstall: $(system_path)"; exit 1; }
