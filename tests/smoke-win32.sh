#!/usr/bin/env bash
# The 32-bit smoke run: the shipped build/win32/setup.exe under Debian's 32-bit
# Wine. This machine's kernel cannot start 32-bit Linux programs, so Wine's
# i386 loader runs under qemu-user, from a private copy of the loader folder
# whose wine-preloader hands every new 32-bit process to qemu-i386, in a pure
# win32 prefix served by the native 64-bit wineserver. Each new 32-bit process
# costs about a minute of CPU, so this is opt-in (./test.sh --win32) and starts
# as few processes as it can: results are read from the prefix on the Linux
# side, and window texts with the win32 build's test tool, once per window.
#
# Installs with Enter and checks the files byte for byte, the registry values,
# the default shortcuts and the exit code; then a destination whose parent is a
# file. Everything it makes lives in build/win32/smoke: the loader tree and the
# prefix are made once and reused. Prints one line per check and a tally, and
# exits non-zero on any failure.
set -uo pipefail
script=$(realpath "$0")
cd "$(dirname "$script")/.." || exit 1
root=$PWD
build=$root/build/win32
smoke=$build/smoke
loader=$smoke/loader
logs=$smoke/logs
prefix_log=$smoke/prefix.log
clean_registry=$smoke/clean-registry
i386_wine=/usr/lib/i386-linux-gnu/wine

export WINEPREFIX=$smoke/wineprefix
export HOME=$smoke/home
export WINEARCH=win32
export WINESERVER=/usr/lib/wine/wineserver64
# Wine's own errors only, in the logs of the run.
export WINEDEBUG=-all,err+all
# Nothing the run needs: the .NET and HTML engines, and the debugger (a crash
# ends the process instead of waiting for one).
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

setup_title="Orvantis 2.0 Instalation"
product_key='Software\Halvenor\Orvantis 2.0'
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvantis 2.0'
shell_folders_key='Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders'
install_dir="$WINEPREFIX/drive_c/Program Files/Orvantis 2.0"
link_name="Orvantis 2.0.lnk"
# The error path's destination lies below this file.
blocker_file="$WINEPREFIX/drive_c/smoke-blocker"
blocked_destination='C:\smoke-blocker\Orvantis 2.0'

# Time limits in seconds: generous, since a loaded machine doubles the minute
# that each 32-bit process costs, but a hang ends as a failure.
prefix_limit=2700
process_limit=1200
window_limit=1200
exit_limit=600

# ---- Packages and builds ----------------------------------------------------

install_packages() {
  ./install-deps.sh || return 1
  dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed' &&
    dpkg-query -W -f='${Status}' qemu-user 2>/dev/null | grep -q 'install ok installed' && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing the 32-bit Wine loader and qemu-user"
  $sudo dpkg --add-architecture i386 &&
    $sudo apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
      wine32:i386 qemu-user >/dev/null
}

# The shipped installer, and the test tool that the same build makes.
build_programs() {
  [ -f "$build/CMakeCache.txt" ] || cmake --preset win32 >/dev/null || return 1
  cmake --build "$build" --target setup wintool -j2 >/dev/null
}

# ---- The 32-bit loader ------------------------------------------------------

# Wine starts every new 32-bit process as "<bin>/wine-preloader <bin>/wine
# ARGS": here that runs the loader under qemu-i386. A few programs that a
# session starts are of no use to the run, and each would cost a 32-bit
# process: they fail at once instead. Those are the desktop menu entries for
# the links made (winemenubuilder), the drivers' host (winedevice: mount
# manager, network, USB and HID buses), plug and play and the shared service
# host (the event log). Under qemu the drivers' host crashes in most sessions
# anyway, at a fault that Wine cannot handle there.
preloader_script() {
  cat <<'EOF'
#!/bin/sh
# Called by Wine as: wine-preloader <bin>/wine ARGS...
shift
case "$1" in
  *\\winemenubuilder.exe | *\\winedevice.exe | *\\plugplay.exe | *\\svchost.exe) exit 1 ;;
esac
WINELOADERNOEXEC=1 exec /usr/bin/qemu-i386 -L / "$(dirname "$0")/wine" "$@"
EOF
}

# Wine finds its dll, bin and data folders from the resolved paths of the
# loader and of ntdll.so, so both are real copies in the private tree; the
# rest are links to the installed Wine.
loader_is_current() {
  [ "$(cat "$loader/lib/wine/wine-preloader" 2>/dev/null)" == "$(preloader_script)" ] &&
    cmp -s "$loader/lib/wine/wine" /usr/lib/wine/wine &&
    cmp -s "$loader/lib/i386-linux-gnu/wine/i386-unix/ntdll.so" "$i386_wine/i386-unix/ntdll.so"
}

make_loader() {
  loader_is_current && return 0
  local tree=$loader.new
  rm -rf "$tree"
  mkdir -p "$tree/lib/wine" "$tree/lib/i386-linux-gnu/wine/i386-unix" "$tree/share" &&
    ln -s "$i386_wine"/i386-unix/* "$tree/lib/i386-linux-gnu/wine/i386-unix/" &&
    rm "$tree/lib/i386-linux-gnu/wine/i386-unix/ntdll.so" &&
    cp "$i386_wine/i386-unix/ntdll.so" "$tree/lib/i386-linux-gnu/wine/i386-unix/" &&
    ln -s "$i386_wine/i386-windows" "$tree/lib/i386-linux-gnu/wine/i386-windows" &&
    ln -s /usr/share/wine "$tree/share/wine" &&
    cp /usr/lib/wine/wine "$tree/lib/wine/wine" &&
    ln -s "$WINESERVER" "$tree/lib/wine/wineserver" &&
    preloader_script >"$tree/lib/wine/wine-preloader" &&
    chmod +x "$tree/lib/wine/wine-preloader" &&
    rm -rf "$loader" && mv "$tree" "$loader"
}

wine32_loader=("$loader/lib/wine/wine-preloader" "$loader/lib/wine/wine")

# wine32 LOG LIMIT PROGRAM ARGS...: one 32-bit process, its output added to
# the log file.
wine32() {
  local log=$1 limit=$2
  shift 2
  timeout "$limit" "${wine32_loader[@]}" "$@" </dev/null >>"$log" 2>&1
}

# ---- The prefix -------------------------------------------------------------

server_start() { "$WINESERVER" -p </dev/null >/dev/null 2>&1; }

server_stop() {
  "$WINESERVER" -k >/dev/null 2>&1
  "$WINESERVER" -w >/dev/null 2>&1
  true
}

prefix_ready() { [ -f "$clean_registry/system.reg" ] && [ -f "$WINEPREFIX/system.reg" ]; }

# One try at a new prefix. The first process gives up waiting for the prefix's
# initialisation after a while, which goes on without it: the prefix is made
# when the server, started by that process and not kept, exits on its own.
# Complete means that the initialisation said so at its end and that the
# services it installs last are registered.
create_prefix_once() {
  rm -rf "$WINEPREFIX" "$clean_registry"
  wine32 "$prefix_log" "$prefix_limit" wineboot -i
  timeout "$prefix_limit" "$WINESERVER" -w || return 1
  grep -q 'has been updated' "$prefix_log" &&
    grep -q '^\[System\\\\CurrentControlSet\\\\Services\\\\RpcSs\]' "$WINEPREFIX/system.reg" || return 1
  # Every run starts from this registry.
  mkdir -p "$clean_registry"
  cp "$WINEPREFIX"/*.reg "$clean_registry/"
}

# Making a prefix is the one step worth a second try: it depends on nothing
# the run checks, and a half-made prefix is thrown away.
prepare_prefix() {
  prefix_ready && return 0
  local started=$SECONDS
  for attempt in 1 2; do
    echo "Making the win32 prefix (attempt $attempt; takes many minutes under qemu)"
    : >"$prefix_log"
    if create_prefix_once; then
      echo "time: prefix made in $((SECONDS - started)) s"
      return 0
    fi
    server_stop
    echo "the prefix could not be made; see $prefix_log"
  done
  return 1
}

# ---- Reading the prefix from the Linux side ---------------------------------

# reg_file_value FILE KEY NAME: a string value (REG_SZ) as a registry file of
# the prefix holds it; the server writes these files when it exits. Key and
# value names are compared as the registry does, ignoring case.
reg_file_value() {
  local key=${2//\\/\\\\}
  KEY="[$key] " NAME="\"$3\"=\"" awk '
    /^\[/ { inside = index(tolower($0), tolower(ENVIRON["KEY"])) == 1; next }
    inside && index(tolower($0), tolower(ENVIRON["NAME"])) == 1 {
      quoted = substr($0, length(ENVIRON["NAME"]) + 1, length($0) - length(ENVIRON["NAME"]) - 1)
      for (i = 1; i <= length(quoted); i++) {
        c = substr(quoted, i, 1)
        if (c == "\\") c = substr(quoted, ++i, 1)
        value = value c
      }
      print value
      exit
    }' "$1"
}

# The Unix path of a shell folder ("Startup", "Start Menu", "Desktop") of the
# prefix as it was made; a folder that is not there is an error.
shell_folder() {
  local path
  path=$(reg_file_value "$clean_registry/user.reg" "$shell_folders_key" "$1")
  [ -n "$path" ] || return 1
  path=${path//\\//}
  path=$WINEPREFIX/drive_c/${path#[Cc]:/}
  [ -d "$path" ] && echo "$path"
}

# Settings for the run, added to the user's registry file while no server
# runs; the server reads it as it reads what it wrote itself.
write_prefix_settings() {
  # No window manager runs here: Wine places its windows itself.
  printf '\n[Software\\\\Wine\\\\X11 Driver] %s\n"Managed"="N"\n' "$(date +%s)" >>"$WINEPREFIX/user.reg"
}

# Puts the prefix back as it was made, with the run's settings: its registry,
# and no product files or links. The server must not be running.
reset_prefix() {
  cp "$clean_registry"/*.reg "$WINEPREFIX/"
  write_prefix_settings
  rm -rf "$install_dir" "$blocker_file"
  rm -f "$startup/$link_name" "$start_menu/$link_name" "$desktop/$link_name"
  ! grep -qi 'Halvenor\\\\Orvantis' "$WINEPREFIX/system.reg"
}

# ---- Windows on the virtual display -----------------------------------------

# The X window of a visible Windows window with the title $1. The
# application's own window is mapped too, titled "Setup" but one pixel wide:
# only windows larger than that count.
x_window() {
  local id width height
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    read -r width height < <(xdotool getwindowgeometry --shell "$id" |
      awk -F= '/^WIDTH=/ { w = $2 } /^HEIGHT=/ { h = $2 } END { print w + 0, h + 0 }')
    [ "$width" -gt 1 ] && [ "$height" -gt 1 ] && { echo "$id"; return 0; }
  done
  return 1
}

# wait_until SECONDS COMMAND...: runs COMMAND once a second until it
# succeeds; fails when SECONDS have passed first.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 1
  done
}

window_shown() { x_window "$1" >/dev/null; }

window_gone() { ! window_shown "$1"; }

# wait_for_window TITLE SECONDS, and wait_for_no_window TITLE SECONDS
wait_for_window() { wait_until "$2" window_shown "$1"; }

wait_for_no_window() { wait_until "$2" window_gone "$1"; }

# No window manager moves the keyboard focus here: the window titled $1 gets
# it before each typing.
focus() {
  local id
  id=$(x_window "$1") || { echo "  no window titled '$1' to type into"; return 1; }
  xdotool windowfocus --sync "$id"
}

# press TITLE KEYS...: keys typed into the window titled TITLE.
press() {
  focus "$1" || return 1
  shift
  xdotool key --delay 100 "$@"
}

type_into() { focus "$1" && xdotool type --delay 60 "$2"; }

# The controls of the window titled $1 as the test tool lists them, a line
# each; every read is one more 32-bit process.
window_dump() {
  timeout "$process_limit" "${wine32_loader[@]}" "$build/tests/wintool.exe" dump "$1" \
    </dev/null >"$logs/wintool.out" 2>>"$logs/wintool.log"
  tr -d '\r' <"$logs/wintool.out"
}

# The texts of its static controls (a message box).
window_texts() { window_dump "$1" | awk -F'|' '$1 == "Static" && $2 != "" { print $2 }'; }

# The destination folder the setup window shows.
destination() {
  window_dump "$setup_title" | awk -F'|' 'found { print $2; exit } $2 == "Destination Folder" { found = 1 }'
}

# ---- Checks -----------------------------------------------------------------

screenshots=$logs
source "$root/tests/checks.sh"
setup_pid=""

shows() { grep -Fxq -- "$2" <<<"$1" || { echo "  expected '$2' among: ${1//$'\n'/ | }"; return 1; }; }

setup_runs() { [ -n "$setup_pid" ] && kill -0 "$setup_pid" 2>/dev/null; }

setup_ended() { ! setup_runs; }

start_setup() {
  wine32 "$logs/setup.log" "$process_limit" "$build/setup.exe" &
  setup_pid=$!
}

# Sets setup_status to the installer's exit code, or to "running" when it
# goes on past the limit.
wait_for_setup_exit() {
  setup_status=running
  wait_until "$exit_limit" setup_ended || return
  wait "$setup_pid"
  setup_status=$?
  setup_pid=""
}

# Ends whatever the run left: the server takes every Wine process with it.
finish_run() {
  server_stop
  [ -z "$setup_pid" ] || wait "$setup_pid" 2>/dev/null
  setup_pid=""
}

install_with_enter() {
  start_setup
  expect "the setup window opens" wait_for_window "$setup_title" "$window_limit" || return
  press "$setup_title" Return
  expect "the report is shown" wait_for_window Setup "$window_limit" || return
  expect "the report says the product is installed" shows "$(window_texts Setup)" \
    "Orvantis 2.0 has been installed."
  press Setup Return
  wait_for_setup_exit
  expect "the installer ends with exit code 0" equals "$setup_status" 0
  # The product starts as setup ends; closed, it cannot take the keys meant
  # for the next window.
  expect "the product starts" wait_for_window "Orvantis 2.0" "$window_limit" &&
    press "Orvantis 2.0" alt+F4 && wait_for_no_window "Orvantis 2.0" "$window_limit"
  local i names=(Orvantis.exe OrvanHook.dll Uninstall.exe)
  for i in 0 1 2; do
    expect "${names[i]} is written byte for byte" same_file "$install_dir/${names[i]}" "${members[i]}"
  done
  expect "the Startup shortcut starts minimised" equals "$(link_show_command "$startup/$link_name")" 7
  expect "the Start menu shortcut starts normally" equals "$(link_show_command "$start_menu/$link_name")" 1
  expect "no desktop shortcut" absent "$desktop/$link_name"
}

# A destination whose parent is a file, typed into the folder chooser.
refuse_blocked_destination() {
  echo "a file, not a folder" >"$blocker_file"
  start_setup
  expect "the setup window opens again" wait_for_window "$setup_title" "$window_limit" || return
  press "$setup_title" alt+b
  expect "Alt+B opens the folder chooser" wait_for_window "Choose Folder" "$window_limit" || return
  press "Choose Folder" End shift+Home BackSpace
  type_into "Choose Folder" "$blocked_destination"
  press "Choose Folder" Return
  wait_for_no_window "Choose Folder" "$window_limit"
  expect "OK takes the typed folder" equals "$(destination)" "$blocked_destination" || return
  press "$setup_title" Return
  expect "Install below a file shows an error" wait_for_window Setup "$window_limit" || return
  expect "the error is the invalid destination" shows "$(window_texts Setup)" "Invalid destination folder."
  press Setup Return
  wait_for_no_window Setup "$window_limit"
  sleep 5
  expect "the setup window stays open" setup_window_stays
}

setup_window_stays() { window_shown "$setup_title" && setup_runs; }

expect_registry() {
  local system_reg=$WINEPREFIX/system.reg
  expect "InstallDir" equals "$(reg_file_value "$system_reg" "$product_key" InstallDir)" \
    'C:\Program Files\Orvantis 2.0'
  expect "DisplayName" equals "$(reg_file_value "$system_reg" "$uninstall_key" DisplayName)" "Orvantis 2.0"
  expect "UninstallString" equals "$(reg_file_value "$system_reg" "$uninstall_key" UninstallString)" \
    '"C:\Program Files\Orvantis 2.0\Uninstall.exe"'
}

# ---- The run ----------------------------------------------------------------

# A step the checks depend on failed: counted as one failure.
give_up() {
  echo "FAILED: $1"
  echo "win32 smoke: $passed passed, $((failed + 1)) failed"
  exit 1
}

# The windows and the keys stay on a virtual display of their own, never on
# the user's desktop.
if [ "${1:-}" != "--on-virtual-display" ]; then
  install_packages || give_up "installing the packages"
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$script" --on-virtual-display
fi

mkdir -p "$logs" "$HOME"
build_programs || give_up "building setup.exe and the test tool for win32"
# The payload's member files in install order, as the build lists them; a
# build that embeds a ready stream lists none.
mapfile -t members <"$build/payload/member-files.txt"
[ ${#members[@]} -eq 3 ] || give_up "finding the payload's three member files"
make_loader || give_up "making the 32-bit loader tree"
# A server left by an interrupted run would keep its registry in memory and
# write it back over the clean one.
server_stop
trap server_stop EXIT
prepare_prefix || give_up "making the win32 prefix"

run_started=$SECONDS
rm -f "$logs"/*.log "$logs"/*.png
if ! { startup=$(shell_folder Startup) && start_menu=$(shell_folder "Start Menu") &&
  desktop=$(shell_folder Desktop); }; then
  give_up "reading the shell folders from the prefix"
fi
reset_prefix || give_up "removing an earlier installation from the prefix"
trap finish_run EXIT
server_start
wine32 "$logs/session.log" "$process_limit" 'C:\windows\system32\wineboot.exe' || give_up "starting the prefix's session (see $logs/session.log)"
echo "time: session started in $((SECONDS - run_started)) s"

step_started=$SECONDS
install_with_enter
echo "time: install checked in $((SECONDS - step_started)) s"
step_started=$SECONDS
refuse_blocked_destination
echo "time: error path checked in $((SECONDS - step_started)) s"
# The registry files are written when the server exits.
finish_run
expect_registry
echo "time: run took $((SECONDS - run_started)) s"
echo "win32 smoke: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
