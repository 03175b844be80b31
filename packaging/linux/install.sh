#!/bin/sh
# Installs (or removes) the Fenmoor plug-ins from this folder.
#   ./install.sh              for you alone: ~/.vst, ~/.clap, ~/.vst3, ~/.lv2, ~/.local/bin
#   sudo ./install.sh --system  for everyone: /usr/local/lib/{vst,vst3,lv2}, /usr/lib/clap
#                               (the one system folder CLAP hosts search), /usr/local/bin
#   ./install.sh --uninstall  (with --system too, to remove a system-wide install)
# Only Fenmoor's own files are written or removed; other plug-ins in those folders stay.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
mode=user
action=install
for arg in "$@"; do
  case "$arg" in
    --system) mode=system ;;
    --uninstall) action=uninstall ;;
    -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "install.sh: unknown option '$arg' (try --help)" >&2; exit 2 ;;
  esac
done

if [ "$mode" = system ]; then
  lib=/usr/local/lib
  vst=$lib/vst clap=/usr/lib/clap vst3=$lib/vst3 lv2=$lib/lv2 bin=/usr/local/bin
else
  [ -n "${HOME:-}" ] || { echo "install.sh: HOME is not set" >&2; exit 1; }
  vst=$HOME/.vst clap=$HOME/.clap vst3=$HOME/.vst3 lv2=$HOME/.lv2 bin=$HOME/.local/bin
fi

# Each line: what is in this folder, and the folder it goes into.
items() {
  [ -e "$here/vst/Fenmoor.so" ] && echo "vst/Fenmoor.so $vst"
  [ -e "$here/clap/Fenmoor.clap" ] && echo "clap/Fenmoor.clap $clap"
  [ -e "$here/vst3/Fenmoor.vst3" ] && echo "vst3/Fenmoor.vst3 $vst3"
  [ -e "$here/lv2/fenmoor.lv2" ] && echo "lv2/fenmoor.lv2 $lv2"
  [ -e "$here/bin/fenmoor-render" ] && echo "bin/fenmoor-render $bin"
  return 0
}

items | while read -r item dest; do
  name=$(basename "$item")
  if [ "$action" = install ]; then
    mkdir -p "$dest"
    # Copy beside the old one, then rename over it: a host scanning meanwhile never sees half a file.
    rm -rf "$dest/.$name.new"
    cp -R "$here/$item" "$dest/.$name.new"
    rm -rf "$dest/$name"
    mv "$dest/.$name.new" "$dest/$name"
    echo "installed $dest/$name"
  elif [ -e "$dest/$name" ]; then
    rm -rf "$dest/$name"
    echo "removed $dest/$name"
  fi
done
if [ "$action" = install ]; then
  echo "Let your host rescan its plug-ins. fenmoor-render needs libsndfile (Debian: libsndfile1)."
fi
