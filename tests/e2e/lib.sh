# Sourced by the end-to-end tests: start the real setup.exe ($1) in the build's
# Wine prefix, drive it with xdotool as a person would, and read the results
# from the prefix. Each script ends with `finish`, which prints the tally.
set -uo pipefail
# The Wine prefix lives in the build folder unless WINE_DIR names another.
setup_exe=$(realpath "$1")
e2e_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$e2e_dir/../wine-env.sh" "${WINE_DIR:-$(dirname "$setup_exe")}"
wintool="$(dirname "$setup_exe")/tests/wintool.exe"
screenshots="${SCREENSHOTS:-$build_dir/e2e-screenshots}"
mkdir -p "$screenshots"
source "$e2e_dir/../checks.sh"
setup_title="Orvantis 2.0 Instalation"
product_key='HKLM\Software\Halvenor\Orvantis 2.0'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvantis 2.0'
setup_pid=""

wt() { "$WINE" "$wintool" "$@" 2>/dev/null | tr -d '\r'; }

# Waits until a visible window has the title ($1), or a few seconds pass.
wait_for_window() {
  local tries=${2:-75}
  for ((i = 0; i < tries; i++)); do
    "$WINE" "$wintool" visible "$1" 2>/dev/null && return 0
    sleep 0.2
  done
  return 1
}

# Waits until no visible window has the title ($1).
wait_for_no_window() {
  for ((i = 0; i < 50; i++)); do
    "$WINE" "$wintool" visible "$1" 2>/dev/null || return 0
    sleep 0.2
  done
  return 1
}

start_setup() {
  if "$WINE" "$wintool" visible "$setup_title" 2>/dev/null; then
    failed=$((failed + 1))
    echo "FAILED: a setup window of an earlier start is still open"
  fi
  ( cd "${2:-$build_dir}" && exec "$WINE" "$setup_exe" >/dev/null 2>&1 ) &
  setup_pid=$!
  wait_for_window "$setup_title" || echo "setup window did not appear"
  sleep 0.3
}

# Waits for the setup process to end and sets setup_status to its exit code,
# or to "running" after 15 s. It must run in this shell, not in a $(...)
# subshell, which cannot collect the exit code of its parent's child.
wait_for_setup_exit() {
  setup_status=running
  for ((i = 0; i < 75; i++)); do
    if ! kill -0 "$setup_pid" 2>/dev/null; then
      wait "$setup_pid"
      setup_status=$?
      setup_pid=""
      return
    fi
    sleep 0.2
  done
}

stop_setup() {
  [ -n "$setup_pid" ] || return 0
  kill "$setup_pid" 2>/dev/null
  wait "$setup_pid" 2>/dev/null
  setup_pid=""
}

# Without a window manager nobody moves the X keyboard focus when Wine
# activates another window (a modal one closing, say): give it to the window
# that Windows has in the foreground, as a manager would, before typing.
follow_foreground() {
  local title
  title=$(wt foreground)
  [ -n "$title" ] || return 0
  xdotool search --onlyvisible --name "^${title}\$" windowfocus --sync >/dev/null 2>&1 || true
}

press() {
  follow_foreground
  xdotool key --delay 60 "$@"
  sleep 0.4
}

type_text() {
  follow_foreground
  xdotool type --delay 30 "$1"
  sleep 0.3
}

# Clicks the middle of the control whose text is $2 in the window titled $1.
click_control() {
  local x y w h
  read -r x y w h < <(wt rect "$1" "$2") || return 1
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
  sleep 0.4
}

focused_control() { wt focus "$1"; }

# The text a window titled $1 shows in its static controls (message boxes).
window_texts() { wt dump "$1" | awk -F'|' '$1 == "Static" && $2 != "" { print $2 }'; }

# A picture of the window titled $2 alone, with its frame: $screenshots/$1.png.
window_screenshot() {
  local window
  window=$(xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | head -1)
  [ -n "$window" ] && import -window "$window" "$screenshots/$1.png" 2>/dev/null
}

# The destination folder the setup window shows.
destination() {
  wt dump "$setup_title" | awk -F'|' 'found { print $2; exit } $2 == "Destination Folder" { found = 1 }'
}

# Whether the window titled $1 shows the text $2 in one of its static controls.
window_shows() { window_texts "$1" | grep -Fxq -- "$2"; }

# Waits until a path is gone: the uninstaller removes itself after it ends.
wait_until_absent() {
  for ((i = 0; i < 50; i++)); do
    [ -e "$1" ] || return 0
    sleep 0.2
  done
}

no_reg_key() { ! reg_key_exists "$1" || { echo "  $1 exists"; return 1; }; }

reg_value() {
  "$WINE" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_SZ *//p"
}

reg_key_exists() { "$WINE" reg query "$1" >/dev/null 2>&1; }

unix_path() { "$WINE" winepath -u "$1" 2>/dev/null | tr -d '\r'; }

# The Unix path of a shell folder ("Startup", "Start Menu", "Desktop").
shell_folder() {
  unix_path "$(reg_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' "$1")"
}

program_files="$WINEPREFIX/drive_c/Program Files"
install_dir="$program_files/Orvantis 2.0"

# Removes whatever an earlier installation left in the prefix. The product
# itself may be running: its Startup shortcut starts it with the prefix.
reset_product() {
  if "$WINE" "$wintool" visible "Orvantis 2.0" 2>/dev/null; then
    wt close "Orvantis 2.0"
    wait_for_no_window "Orvantis 2.0"
  fi
  rm -rf "$install_dir"
  for folder in Startup "Start Menu" Desktop; do
    rm -f "$(shell_folder "$folder")/Orvantis 2.0.lnk"
  done
  "$WINE" reg delete "$product_key" /f >/dev/null 2>&1
  "$WINE" reg delete "$uninstall_key" /f >/dev/null 2>&1
  true
}

finish() {
  stop_setup
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
