# The end-to-end harness, sourced by the end-to-end suites, the 32-bit smoke
# run and run.sh with the setup.exe to drive ($1). It drives the real program
# as a person would: programs are started, their windows found by process and
# title, keys go to the window that Windows has in the foreground, and the
# results are read from the prefix: the windows' texts, the registry, the
# shell folders and the files.
#
# The Wine route: by default the 64-bit Wine in the build folder's prefix
# (tests/wine-env.sh). A caller that has made another route ready sets
# wine_command (the command that runs a Windows program) and WINEPREFIX first,
# and may set patience (the seconds a window or an exit may take).
#
# Windows-side work goes through one long-lived test tool process (wintool.exe
# of the same build, in its serve mode): it starts the programs, so that their
# process ids are known, and answers every question about windows, registry
# and shell folders without a new Wine process each time.
#
# After sourcing, a script calls harness_start, then drives and checks (with
# expect, from checks.sh), and ends with finish, which prints the tally.
set -uo pipefail
setup_exe=$(realpath "$1")
setup_build=$(dirname "$setup_exe")
e2e_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [ -z "${wine_command+set}" ]; then
  source "$e2e_dir/../wine-env.sh" "${WINE_DIR:-$setup_build}"
  wine_command=("$WINE")
fi
patience=${patience:-15}
poll=${poll:-0.1}
# The test tool of the same build, unless the caller names another.
wintool=${wintool:-"$setup_build/tests/wintool.exe"}
screenshots=$(realpath -m "${SCREENSHOTS:-$setup_build/e2e-screenshots}")
mkdir -p "$screenshots"
source "$e2e_dir/../checks.sh"

# product_facts BUILD: the names of the release that the build folder BUILD
# holds, and its payload's member files in install order, as the build lists
# them.
product_facts() {
  source "$1/product.sh"
  setup_title="$product_name Instalation"
  report_text="$product_name has been installed."
  link_name="$product_name.lnk"
  install_dir="$WINEPREFIX/drive_c/Program Files/$product_name"
  mapfile -t payload_members <"$1/payload/member-files.txt"
}
product_facts "$setup_build"

# use_release BUILD: from now on the harness drives and checks the release
# that the build folder BUILD holds (another release of the product built from
# the same tree, or the build's own): its setup.exe, its names, its payload.
use_release() {
  setup_exe=$1/setup.exe
  product_facts "$1"
}
setup_pid=""

# ---- Where the time goes ----------------------------------------------------
# Every pause of the harness and the scripts (polls and fixed waits) and every
# prefix made adds its microseconds to a file of its own, so that pauses in
# subshells count too; finish reports the totals.
harness_began=$EPOCHREALTIME
time_records=$screenshots/times-$suite
rm -rf "$time_records"
mkdir -p "$time_records"
: >"$time_records/waiting"
: >"$time_records/prefixes"

microseconds_since() { echo $((${EPOCHREALTIME/./} - ${1/./})); }

sleep() {
  local began=$EPOCHREALTIME
  command sleep "$@"
  microseconds_since "$began" >>"$time_records/waiting"
}

# The totals of a record file, in whole seconds.
recorded_seconds() { awk '{ s += $1 } END { printf "%d", s / 1e6 }' "$time_records/$1"; }

report_times() {
  echo "time: $suite: $(($(microseconds_since "$harness_began") / 1000000)) s in all," \
    "$(recorded_seconds prefixes) s making and booting prefixes, $(recorded_seconds waiting) s waiting"
}

# ---- The test tool ----------------------------------------------------------

# Starts the test tool's serving process and ends it when the script ends.
# The FIFOs stay until the tool ends: its process opens them by name, maybe
# only after this function has returned. On a loaded machine the tool's
# process has been seen to end at its start without a word: one that does not
# answer its first request is started again, twice at the most.
harness_start() {
  local attempt
  trap harness_stop EXIT
  for attempt in 1 2 3; do
    start_tool
    wt foreground >/dev/null
    [ $? -eq 2 ] || return 0
    echo "wintool: the test tool did not start (attempt $attempt)" >&2
    [ "$attempt" -eq 3 ] || stop_tool
  done
  return 1
}

start_tool() {
  wt_fifos=$(mktemp -d "${TMPDIR:-/tmp}/wintool.XXXXXX")
  mkfifo "$wt_fifos/requests" "$wt_fifos/answers"
  exec {wt_in}<>"$wt_fifos/requests" {wt_out}<>"$wt_fifos/answers"
  (
    exec {wt_in}>&- {wt_out}>&-
    cd / && exec "${wine_command[@]}" "$wintool" serve <"$wt_fifos/requests" >"$wt_fifos/answers" \
      2>>"$screenshots/wintool.log"
  ) &
  wt_server=$!
}

# use_fresh_prefix DIR USER: goes on in a new prefix in the folder DIR, made
# for a user of that name, with a HOME of its own (the 64-bit route): a copy of
# a prefix that this run made and booted for that user (copy_template), booted
# as the user's next session boots it. The prefix that the harness made before
# is stopped, and deleted unless a check has failed; the build's is left as the
# run that started it wants it.
use_fresh_prefix() {
  harness_stop
  local began=$EPOCHREALTIME
  copy_template "$1" "$2"
  export WINEPREFIX=$1/prefix HOME=$1/home USER=$2
  fresh_prefix=$1
  wine_start
  microseconds_since "$began" >>"$time_records/prefixes"
  harness_start
  install_dir="$WINEPREFIX/drive_c/Program Files/$product_name"
}

# A script's prefix templates: one for each user name, made when first needed
# and deleted when the script ends (each takes over a gigabyte).
prefix_templates=$setup_build/prefix-templates/$suite
rm -rf "$prefix_templates"

# copy_template DIR USER: a copy in DIR of the template made for USER, its
# user folders (links to the template's HOME) linked to the copy's own.
copy_template() {
  local template=$prefix_templates/$2 link target
  [ -f "$template/prefix/system.reg" ] || make_template "$template" "$2"
  rm -rf "$1"
  cp -a "$template" "$1"
  while IFS= read -r -d '' link; do
    target=$(readlink "$link")
    [[ $target == "$template/home"* ]] && ln -sfn "$1/home${target#"$template/home"}" "$link"
  done < <(find "$1/prefix/drive_c/users" -type l -print0)
}

# make_template DIR USER: a new prefix for USER in DIR, made and booted as
# wine_start makes a new one (with the second boot that a user's session
# needs), then stopped.
make_template() {
  rm -rf "$1"
  (
    export WINEPREFIX=$1/prefix HOME=$1/home USER=$2
    mkdir -p "$HOME"
    wine_start
    wine_stop
  )
}

# Ends the program under test and the test tool, and the server of a prefix
# that the harness made.
harness_stop() {
  stop_setup
  stop_tool
  if [ -n "${fresh_prefix:-}" ]; then
    wine_stop
    # A prefix takes over a gigabyte: kept only while a check has failed, to
    # look into.
    [ "$failed" -ne 0 ] || rm -rf "$fresh_prefix"
    fresh_prefix=""
  fi
}

# Ends the test tool: it ends when its requests end, unless a program that
# this shell started keeps them open: then it is ended.
stop_tool() {
  [ -n "${wt_server:-}" ] || return 0
  exec {wt_in}>&- {wt_out}>&-
  local deadline=$((SECONDS + 10))
  while kill -0 "$wt_server" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
  kill "$wt_server" 2>/dev/null
  wait "$wt_server" 2>/dev/null
  wt_server=""
  rm -r "$wt_fifos"
}

# wt REQUEST ARGS...: the test tool's answer on stdout and its status. The
# whole answer is read before any of it is printed, so that a reader that
# stops early (grep -q) leaves nothing behind for the next request. Never in a
# <(...), which the shell does not wait for before its next request. Each
# request carries a tag that its answer ends with (the caller's process and
# the time: requests are often made from subshells), so that an answer that
# comes after its request was given up is passed over. A tool that has ended
# is noticed within a second.
wt() {
  local IFS=$'\t' line="" partial="" answer="" tag="$BASHPID.$EPOCHREALTIME" deadline=$((SECONDS + patience))
  printf '%s\n' "$tag$IFS$*" >&"$wt_in"
  while [ $SECONDS -lt $deadline ]; do
    # A read that times out keeps the part of a line it has read.
    if ! IFS= read -r -t 1 -u "$wt_out" line; then
      partial+=$line
      kill -0 "$wt_server" 2>/dev/null && continue
      break
    fi
    line=$partial$line partial=""
    if [[ $line != $'\x1e'* ]]; then
      answer+=$line$'\n'
    elif [ "${line%% *}" == $'\x1e'"$tag" ]; then
      printf '%s' "$answer"
      return "${line#* }"
    else
      answer=""
    fi
  done
  if kill -0 "$wt_server" 2>/dev/null; then
    echo "wintool: no answer to '$*' within $patience s" >&2
  else
    echo "wintool: the test tool has ended; no answer to '$*'" >&2
  fi
  return 2
}

# wait_until COMMAND...: runs COMMAND until it succeeds or patience runs out.
wait_until() {
  local deadline=$((SECONDS + patience))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep "$poll"
  done
}

# ---- Paths ------------------------------------------------------------------

# The Unix path of a Windows path of the prefix.
unix_path() {
  local drive=${1:0:1} rest=${1:2}
  rest=${rest//\\//}
  echo "$(readlink -f "$WINEPREFIX/dosdevices/${drive,,}:")${rest}"
}

# The Windows path of a Unix path, on the drive whose folder holds it most
# closely: C: for the prefix's drive_c, Z: (the Unix root) for the rest.
windows_path() {
  local path drive root best=z: best_root="" rest
  path=$(realpath -m "$1")
  for drive in "$WINEPREFIX"/dosdevices/?:; do
    root=$(readlink -f "$drive") || continue
    [ "$root" == / ] && root=""
    if [[ $path == "$root" || $path == "$root"/* ]] && [ ${#root} -gt ${#best_root} ]; then
      best=${drive##*/} best_root=$root
    fi
  done
  rest=${path#"$best_root"}
  rest=${rest//\//\\}
  echo "${best^^}${rest:-\\}"
}

# The Unix path of a shell folder: "Startup", "Start Menu" or "Desktop".
shell_folder() {
  local csidl windows
  case $1 in
    Startup) csidl=7 ;;
    "Start Menu") csidl=11 ;;
    Desktop) csidl=0 ;;
    *) echo "shell_folder: unknown folder $1" >&2; return 1 ;;
  esac
  windows=$(wt folder "$csidl") || return 1
  unix_path "$windows"
}

# ---- Programs ---------------------------------------------------------------

# start_program VAR DIR PROGRAM [ARGS...]: starts a Windows program (Unix
# paths) in the folder DIR and sets VAR to its process id.
start_program() {
  local var=$1 dir program=$3 started
  dir=$(windows_path "$2")
  [[ $program == */* ]] && program=$(windows_path "$program")
  started=$(wt start "$dir" "$program" "${@:4}") || { echo "cannot start $3" >&2; return 1; }
  printf -v "$var" '%s' "$started"
}

# wait_for_exit PID: sets exit_status to the program's exit code, or to
# "running" when patience runs out first.
wait_for_exit() {
  local deadline=$((SECONDS + patience)) code
  until code=$(wt exitcode "$1"); do
    if [ $SECONDS -ge $deadline ]; then
      exit_status=running
      return 1
    fi
    sleep "$poll"
  done
  exit_status=$code
}

stop_program() { [ -z "$1" ] || wt kill "$1" >/dev/null; }

# start_setup [DIR]: starts setup.exe in DIR (the build folder by default) and
# waits for its window.
start_setup() {
  if wt visible 0 "$setup_title"; then
    failed=$((failed + 1))
    echo "FAILED: a setup window of an earlier start is still open"
  fi
  start_program setup_pid "${1:-$setup_build}" "$setup_exe" || return 1
  wait_for_window "$setup_title" || { echo "the setup window did not appear"; return 1; }
  sleep "$poll"
}

# Sets setup_status to the installer's exit code, or to "running".
wait_for_setup_exit() {
  wait_for_exit "$setup_pid"
  setup_status=$exit_status
  [ "$setup_status" == running ] || setup_pid=""
}

stop_setup() {
  stop_program "$setup_pid"
  setup_pid=""
}

# ---- Windows ------------------------------------------------------------------
# A window is named by its title and the process that shows it: the process
# under test (setup.exe) unless a process id is given, 0 for any process.

wait_for_window() { wait_until wt visible "${2:-$setup_pid}" "$1"; }

wait_for_no_window() { wait_until window_gone "$1" "${2:-$setup_pid}"; }

window_gone() { ! wt visible "$2" "$1"; }

# The window's controls, a line each: class|text|flags.
window_dump() { wt dump "${2:-$setup_pid}" "$1"; }

# The texts of the window's static controls (a message box's text).
window_texts() { window_dump "$@" | awk -F'|' '$1 == "Static" && $2 != "" { print $2 }'; }

# window_shows TITLE TEXT [PID]: the window shows the text in a static control.
window_shows() {
  window_texts "$1" "${3:-$setup_pid}" | grep -Fxq -- "$2" ||
    { echo "  '$1' does not show '$2'"; return 1; }
}

focused_control() { wt focus "${2:-$setup_pid}" "$1"; }

close_window() { wt close "${2:-$setup_pid}" "$1" >/dev/null; }

# click_control TITLE TEXT [PID]: clicks the middle of the control.
click_control() {
  local rect x y w h
  rect=$(wt rect "${3:-$setup_pid}" "$1" "$2") || return 1
  read -r x y w h <<<"$rect"
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
  sleep 0.4
}

# window_screenshot NAME TITLE [PID]: the window alone, with its frame.
window_screenshot() {
  local window
  window=$(wt xwindow "${3:-$setup_pid}" "$2") && import -window "$window" "$screenshots/$1.png" 2>/dev/null
}

# shows_text TITLE TEXT [PID]: the control TEXT of the window holds letters on
# the screen: more pixels of its client area darker than mid-grey than a
# caret, one pixel wide, could make. (An edit shows its text so only while it
# has no focus: selected, its text is light on a dark ground.)
shows_text() {
  local rect x y w h dark
  rect=$(wt clientrect "${3:-$setup_pid}" "$1" "$2") || return 1
  read -r x y w h <<<"$rect"
  dark=$(import -window root -crop "${w}x$h+$x+$y" png:- 2>/dev/null |
    convert png:- -colorspace Gray -threshold 50% -negate -format '%[fx:round(mean*w*h)]' info:) || return 1
  [ "$dark" -gt "$h" ] || { echo "  the control shows $dark dark pixels in ${w}x$h"; return 1; }
}

# shows_drawn TITLE TEXT FACE NAME [PID]: the control TEXT of the window shows
# NAME on the screen as FACE draws it at the forms' font height (8 points at
# 96 pixels per inch): its letters, not another face's boxes or bars, nor
# only the background.
shows_drawn() { wt drawn "${5:-$setup_pid}" "$1" "$2" "$3" -11 "$4"; }

# The items of the window's list box, a line each.
list_items() { wt items "${2:-$setup_pid}" "$1"; }

# The destination folder the setup window shows.
destination() {
  window_dump "$setup_title" | awk -F'|' 'found { print $2; exit } $2 == "Destination Folder" { found = 1 }'
}

# The ticks of the setup window's boxes, Startup, Start menu, Desktop and
# Launch in that order: "x" ticked, "-" not ("xx-x" as the form has them).
setup_ticks() {
  window_dump "$setup_title" | awk -F'|' '{ tick[$2] = $3 ~ / checked/ ? "x" : "-" }
    END { print tick["Add icon to the startup menu"] tick["Add icon to the start menu"] \
      tick["Add icon to desktop"] tick["Launch the application"] }'
}

# "PID TITLE" of the window that takes the keyboard input.
foreground_window() { wt foreground | cut -d' ' -f2-; }

# is_active TITLE PID: the window is the one Windows has in the foreground.
is_active() { [ "$(foreground_window)" == "$2 $1" ]; }

# ---- Keys -------------------------------------------------------------------

# No window manager moves the X keyboard focus when Windows activates another
# window (a modal one closing, say): give it to the X window of the window that
# Windows has in the foreground, as a manager would, before typing.
follow_foreground() {
  local window
  window=$(wt foreground) || return 0
  window=${window%% *}
  [ "$window" != 0 ] && xdotool windowfocus --sync "$window" >/dev/null 2>&1
  true
}

press() {
  follow_foreground
  xdotool key --delay 60 "$@"
  sleep 0.4
}

# Types text into the focused control. xdotool types what the keyboard has
# keys for; other characters arrive as a keyboard without such keys delivers
# them, one WM_CHAR each.
type_text() {
  follow_foreground
  if LC_ALL=C.UTF-8 bash -c '[[ $1 == *[^[:ascii:]]* ]]' _ "$1"; then
    wt chars "$1"
  else
    xdotool type --delay 30 "$1"
  fi
  sleep 0.3
}

# choose_destination PATH: Browse (Alt+B) in the setup window, the path typed
# over the one proposed in the folder chooser, and OK.
choose_destination() {
  press alt+b
  wait_for_window "Choose Folder" || return 1
  press End shift+Home BackSpace
  [ -z "$1" ] || type_text "$1"
  press Return
  wait_for_no_window "Choose Folder"
}

# ---- Registry ---------------------------------------------------------------
# Keys begin with HKLM\ or HKCU\.

reg_value() { wt reg "$1" "$2"; }

reg_number() { wt regdword "$1" "$2"; }

reg_key_exists() { wt regkey "$1"; }

no_reg_key() { ! reg_key_exists "$1" || { echo "  $1 exists"; return 1; }; }

reg_set() { wt regset "$1" "$2" "$3"; }

reg_delete() { wt regdelete "$1" >/dev/null; true; }

# ---- Shell links --------------------------------------------------------------

# The target of a link file (a Unix path), as the link's item list gives it.
link_target() { wt link "$(windows_path "$1")"; }

# make_link LINKFILE TARGET: a link file (Unix paths both) that starts TARGET.
make_link() { wt makelink "$(windows_path "$1")" "$(windows_path "$2")" >/dev/null; }

# open_link VAR LINKFILE: starts the link's target as the shell does and sets
# VAR to its process id.
open_link() {
  local started
  started=$(wt openlink "$(windows_path "$2")") || return 1
  printf -v "$1" '%s' "$started"
}

# ---- The product --------------------------------------------------------------

# Waits until a path is gone: the uninstaller removes itself after it ends.
wait_until_absent() { wait_until absent "$1" >/dev/null; }

# Ends the product if it runs: its Startup shortcut starts it with the prefix.
close_product() {
  if wait_for_window "$product_name" 0; then
    close_window "$product_name" 0
    wait_for_no_window "$product_name" 0
  fi
  # Its process holds its main program until it has ended, a moment after its
  # window (longer on a busy machine): an install right after would find it.
  wait_until product_ended
}

# Whether no process of the product's main program runs.
product_ended() { ! wt parent "${member_names[0]}" >/dev/null; }

# Removes whatever an earlier installation left in the prefix.
reset_product() {
  wt visible 0 "$product_name" && close_window "$product_name" 0 && wait_for_no_window "$product_name" 0
  rm -rf "$install_dir"
  local folder
  for folder in Startup "Start Menu" Desktop; do
    rm -f "$(shell_folder "$folder")/$link_name"
  done
  reg_delete "$product_key"
  reg_delete "$uninstall_key"
}

# expect_installed_files DIR: the payload's members, byte for byte, in DIR.
expect_installed_files() {
  local i
  for i in 0 1 2; do
    expect "${member_names[i]} is written byte for byte" same_file "$1/${member_names[i]}" "${payload_members[i]}"
  done
}

# expect_recorded WINDOWS_DIR: the registry values of an installation there,
# each of its type (a string unless read as a number): the install folder
# under the product's key, and its entry in the list of installed programs.
expect_recorded() {
  expect "InstallDir" equals "$(reg_value "$product_key" InstallDir)" "$1"
  expect "DisplayName" equals "$(reg_value "$uninstall_key" DisplayName)" "$product_name"
  expect "UninstallString" equals "$(reg_value "$uninstall_key" UninstallString)" "\"$1\\${member_names[2]}\""
  expect "DisplayVersion" equals "$(reg_value "$uninstall_key" DisplayVersion)" "$product_version"
  expect "Publisher" equals "$(reg_value "$uninstall_key" Publisher)" "$product_maker"
  expect "DisplayIcon" equals "$(reg_value "$uninstall_key" DisplayIcon)" "$1\\${member_names[0]},0"
  expect "InstallLocation" equals "$(reg_value "$uninstall_key" InstallLocation)" "$1"
  expect "EstimatedSize, the members' KiB" equals "$(reg_number "$uninstall_key" EstimatedSize)" \
    $((($(cat "${payload_members[@]}" | wc -c) + 1023) / 1024))
  expect "InstallDate, a day of this run" install_date_today "$(reg_value "$uninstall_key" InstallDate)"
  expect "NoModify" equals "$(reg_number "$uninstall_key" NoModify)" 1
  expect "NoRepair" equals "$(reg_number "$uninstall_key" NoRepair)" 1
}

# The local date of the run's start, or today's (a run may pass midnight).
run_started_on=$(date +%Y%m%d)
install_date_today() {
  [ "$1" == "$run_started_on" ] || [ "$1" == "$(date +%Y%m%d)" ] ||
    { echo "  '$1' is not a day of this run ($run_started_on to $(date +%Y%m%d))"; return 1; }
}

# The shortcuts that the proposed settings make: Startup (minimised) and Start
# menu, no desktop one.
expect_proposed_shortcuts() {
  expect "the Startup shortcut starts minimised" equals "$(link_show_command "$(shell_folder Startup)/$link_name")" 7
  expect "the Start menu shortcut starts normally" \
    equals "$(link_show_command "$(shell_folder "Start Menu")/$link_name")" 1
  expect "no desktop shortcut" absent "$(shell_folder Desktop)/$link_name"
}

# Accepts the report of a finished install, then expects the installer to end
# with exit code 0.
accept_report() {
  expect "the report is shown" wait_until window_shows Setup "$report_text"
  screenshot report
  press Return
  wait_for_setup_exit
  expect "the installer ends with exit code 0" equals "$setup_status" 0
}

# A fresh setup window and Enter: everything installed with the proposed
# settings, the report accepted, the product started and closed again.
expect_install_with_enter() {
  expect "the setup window opens" start_setup || return
  expect_enter_installs
}

# expect_enter_installs [DESTINATION]: Enter in the setup window, whose
# destination is the one given (by default the first install's proposal), with
# the proposed ticks: as above.
expect_enter_installs() {
  press Return
  expect_report_installs "$@"
}

# expect_report_installs [DESTINATION]: as expect_enter_installs, once Install
# has been pressed.
expect_report_installs() {
  local dest=${1:-"C:\\Program Files\\$product_name"}
  expect "the report is shown" wait_until window_shows Setup "$report_text" || return
  screenshot report
  press Return
  wait_for_setup_exit
  expect "the installer ends with exit code 0" equals "$setup_status" 0
  expect_installed_files "$(unix_path "$dest")"
  expect_recorded "$dest"
  expect_proposed_shortcuts
  expect "the product starts" wait_for_window "$product_name" 0 || return
  expect "the desktop's shell starts it, not the installer" equals "$(wt parent "${member_names[0]}")" explorer.exe
  screenshot product
  close_product
}

# asks_naming TITLE PID QUESTION NAME...: the message box titled TITLE of the
# process PID asks QUESTION (an extended regular expression for the line that
# asks) and names each NAME on a line of its own.
asks_naming() {
  local dump name
  dump=$(window_dump "$1" "$2") || return 1
  grep -Eq "^Static\|$3\$" <<<"$dump" || { echo "  no question"; return 1; }
  for name in "${@:4}"; do grep -Fxq -- "$name" <<<"$dump" || { echo "  '$name' is not named"; return 1; }; done
}

# setup_asks_to_close NAME...: the setup's question whether to close the
# running programs NAME.
setup_asks_to_close() {
  asks_naming Setup "$setup_pid" 'Th(is program is|ese programs are) running and uses? files that must be replaced:' "$@"
}

# ---- Planted libraries --------------------------------------------------------
# Copies of the test build's planted.dll (e2e/planted.cpp), each under the name
# of a system library; loaded, it appends "LIBRARY|PROGRAM" to planted.log in
# its own folder. The names: the libraries that the system loads late and by
# name in a session of setup.exe, and others that downloads commonly plant.
# Not version.dll or imm32.dll: Wine's user32 loads them before the program's
# first instruction, where Windows takes them from its known libraries.
planted_names=(msimg32.dll dwmapi.dll uxtheme.dll propsys.dll
  cryptbase.dll winmm.dll userenv.dll profapi.dll secur32.dll dbghelp.dll wtsapi32.dll winhttp.dll
  iphlpapi.dll oleacc.dll setupapi.dll textshaping.dll wininet.dll urlmon.dll mpr.dll ws2_32.dll)

# Wine's setting that loads every planted name native-first, as Windows loads
# a library that is not one of its known ones from the first folder that
# holds it. Programs that the test tool starts inherit it from the tool.
planted_overrides() {
  local IFS=,
  local names="${planted_names[*]}"
  echo "${names//.dll/}=n,b"
}

# plant_libraries DIR: a planted library under each name in DIR, which holds
# no log yet.
plant_libraries() {
  local name
  mkdir -p "$1" && rm -f "$1/planted.log" || return 1
  for name in "${planted_names[@]}"; do
    cp "$setup_build/tests/planted.dll" "$1/$name" || return 1
  done
}

# planted_loads DIR PROGRAM: the names of DIR's planted libraries that the
# program of that file name loaded, a line each, sorted.
planted_loads() {
  [ -f "$1/planted.log" ] || return 0
  tr -d '\r' <"$1/planted.log" | awk -F'|' -v program="${2,,}" '
    { library = tolower($1); loader = tolower($2)
      sub(/.*\\/, "", library); sub(/.*\\/, "", loader)
      if (loader == program) print library }' | sort -u
}

# All planted names, a line each, sorted.
all_planted_names() { printf '%s\n' "${planted_names[@]}" | sort; }

# start_control VAR FOLDER CONTROL: the control program (the Unix path
# CONTROL) started in FOLDER, loading every planted name by its bare name, as
# an unguarded program would; VAR is set to its process id.
start_control() { start_program "$1" "$2" "$3" "${planted_names[@]}"; }

# expect_control_loaded WHERE DIR PID CONTROL: the control program started so
# (CONTROL its file name) loaded every library planted in DIR: they are
# loadable from there, so that a program that loads none of them proves
# something.
expect_control_loaded() {
  wait_for_exit "$3"
  expect "the control program loads every name $1" equals "$exit_status" 0
  expect "each was the library planted $1" equals "$(planted_loads "$2" "$4")" "$(all_planted_names)"
}

finish() {
  stop_setup
  rm -rf "$prefix_templates"
  report_times
  tally
}
