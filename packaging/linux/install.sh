#!/bin/sh
# Installs (or removes) the Fenmoor plug-ins from this folder.
#   ./install.sh              for you alone: ~/.vst, ~/.clap, ~/.vst3, ~/.lv2, ~/.local/bin
#   sudo ./install.sh --system  for everyone: /usr/local/lib/{vst,vst3,lv2}, /usr/lib/clap
#                               (the one system folder CLAP hosts search), /usr/local/bin
#   ./install.sh --uninstall  (with --system too, to remove a system-wide install)
# Only Fenmoor's own files are written or removed; other plug-ins in those folders stay. A folder
# the install had to create holds a mark (.fenmoor-created); the uninstall removes such a folder
# when nothing else is left in it.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
mode=user
action=install
for arg in "$@"; do
  case "$arg" in
    --system) mode=system ;;
    --uninstall) action=uninstall ;;
    -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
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
  [ -e "$here/bin/fenmoor-analyze" ] && echo "bin/fenmoor-analyze $bin"
  return 0
}

mark=.fenmoor-created
# Creates FOLDER and the parents it lacks, marking each one made here.
make_folder() {
  [ -d "$1" ] && return 0
  make_folder "$(dirname "$1")"
  mkdir "$1"
  : > "$1/$mark"
}
# Removes FOLDER, then its parents, where this install made them and nothing else is in them.
remove_folder() {
  [ -e "$1/$mark" ] || return 0
  [ "$(ls -A "$1")" = "$mark" ] || return 0
  rm -f "$1/$mark"
  rmdir "$1" && echo "removed $1"
  remove_folder "$(dirname "$1")"
}

items | while read -r item dest; do
  name=$(basename "$item")
  if [ "$action" = install ]; then
    make_folder "$dest"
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
if [ "$action" = uninstall ]; then
  items | while read -r item dest; do remove_folder "$dest"; done
else
  echo "Let your host rescan its plug-ins."
  echo "fenmoor-render and fenmoor-analyze need these Debian packages: @LIBRARIES@"
  # Any library the tools cannot find on this machine, as the loader sees it.
  if command -v ldd >/dev/null 2>&1; then
    missing=$(for tool in "$bin/fenmoor-render" "$bin/fenmoor-analyze"; do
      [ -e "$tool" ] && ldd "$tool" 2>/dev/null | awk '/not found/ { print $1 }'
    done | sort -u | tr '\n' ' ')
    [ -z "$missing" ] || echo "missing on this machine: $missing"
  fi
fi
