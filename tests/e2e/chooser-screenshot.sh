#!/usr/bin/env bash
# Saves a picture of the folder chooser as out/folder-chooser.png: starts
# setup.exe ($1, by default the win64 build's) in its build's Wine prefix,
# opens the chooser with Alt+B, and closes both windows with Esc. Needs a
# display: run it under xvfb-run.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
setup_exe=$(realpath "${1:-$root/build/win64/setup.exe}")
source "$root/tests/wine-env.sh" "$(dirname "$setup_exe")"
wine_start
mkdir -p "$root/out"

wait_for_window() {
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  echo "no window titled '$1'" >&2
  return 1
}

"$WINE" "$setup_exe" >/dev/null 2>&1 &
setup_pid=$!
wait_for_window "Orvantis 2.0 Instalation"
sleep 0.5
xdotool key alt+b
wait_for_window "Choose Folder"
sleep 0.5
import -window root "$root/out/folder-chooser.png"
xdotool key Escape
sleep 0.5
xdotool key Escape
wait "$setup_pid"
echo "saved $root/out/folder-chooser.png"
