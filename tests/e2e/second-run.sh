#!/usr/bin/env bash
# The installer run again where the product is installed, as for an upgrade or
# a repair: the window proposes the installation's folder, exactly as
# recorded, and ticks the shortcuts that it has, so that Enter installs over it
# rather than beside it. Where the record names no working installation (its
# main program gone), and after the product's uninstaller, it proposes what a
# first install does. Installing into another folder moves the product there,
# leaving no first copy; another spelling of the installed folder is that
# folder; a box unticked takes its shortcut away.
source "$(dirname "$0")/lib.sh"
harness_start
startup=$(shell_folder Startup)
start_menu=$(shell_folder "Start Menu")
desktop=$(shell_folder Desktop)
proposal="C:\\Program Files\\$product_name"
chosen="C:\\Apps\\Orv 2"
chosen_dir=$(unix_path "$chosen")

# expect_proposal WHEN DESTINATION TICKS: the setup window just started shows
# the destination and the boxes ticked as setup_ticks prints them.
expect_proposal() {
  expect "$1: the destination" equals "$(destination)" "$2"
  expect "$1: the boxes" equals "$(setup_ticks)" "$3"
}

# Ends the setup window without installing.
leave_setup() {
  press Escape
  wait_for_setup_exit
}

reset_product
rm -rf "$(unix_path 'C:\Apps')"
start_setup
expect_proposal "a first install" "$proposal" "xx-x"
choose_destination "$chosen"
click_control "$setup_title" "Add icon to the startup menu"
click_control "$setup_title" "Add icon to desktop"
expect "the boxes are changed" equals "$(setup_ticks)" "-xxx"
press Return
accept_report
close_product

start_setup
screenshot second-run
expect_proposal "started again" "$chosen" "-xxx"
press Return
accept_report
expect "no second copy in Program Files" absent "$install_dir"
expect_installed_files "$chosen_dir"
expect_recorded "$chosen"
expect "the declined Startup shortcut stays away" absent "$startup/$link_name"
expect "the Start menu shortcut is made again" equals "$(link_show_command "$start_menu/$link_name")" 1
expect "the desktop shortcut is made again" equals "$(link_show_command "$desktop/$link_name")" 1
close_product

main_exe="$chosen_dir/${member_names[0]}"
mv "$main_exe" "$main_exe.moved"
start_setup
expect_proposal "the main program removed" "$proposal" "xx-x"
leave_setup
mv "$main_exe.moved" "$main_exe"

start_program uninstaller "$chosen_dir" "$chosen_dir/${member_names[2]}" /quiet
wait_for_exit "$uninstaller"
expect "the uninstaller removes the product" equals "$exit_status" 0
wait_until_absent "$chosen_dir"
expect "the folder that the install made on the way goes with it" wait_until absent "$(unix_path 'C:\Apps')"
start_setup
expect_proposal "after the uninstaller" "$proposal" "xx-x"
leave_setup

# A folder named outside the system's code page, recorded as an install
# records it, with its main program in it.
greek="C:\\Εφαρμογές\\$product_name"
greek_dir=$(unix_path "$greek")
mkdir -p "$greek_dir"
cp "${payload_members[0]}" "$greek_dir/${member_names[0]}"
reg_set "$product_key" InstallDir "$greek"
start_setup
expect_proposal "a Greek folder recorded" "$greek" "---x"
leave_setup
reset_product
rm -rf "$(unix_path 'C:\Apps')" "$(unix_path 'C:\Εφαρμογές')"

# install_into WHEN DESTINATION: a setup window started over the installation,
# the destination chosen in the folder chooser, and Install with the ticks
# shown; the report accepted and the started product closed.
install_into() {
  start_setup
  choose_destination "$2"
  expect "$1: the setup window takes the destination" equals "$(destination)" "$2"
  press Return
  accept_whole_report
  close_product
}

# Accepts the report of a finished install as accept_report does, once it has
# been seen to say nothing but that the product has been installed (a text of
# more lines shows its first alone in the window's texts).
accept_whole_report() {
  wait_until window_shows Setup "$report_text"
  expect "the report says nothing more" report_is_whole
  accept_report
}
report_is_whole() {
  window_dump Setup | grep -Fq "Static|$report_text|" || { window_dump Setup | sed 's/^/  /'; return 1; }
}

# The shortcuts made with the proposed ticks lead to the main program in
# WINDOWS_DIR.
expect_shortcuts_to() {
  local folder
  for folder in Startup "Start Menu"; do
    expect "the $folder shortcut names $1" equals "$(link_target "$(shell_folder "$folder")/$link_name")" \
      "$1\\${member_names[0]}"
  done
}

# A move while the first copy's product runs, as it does from the Startup
# shortcut: one question names it, it closes, and afterwards one copy runs,
# from the new folder.
moved="C:\\Apps\\Orvantis"
moved_dir=$(unix_path "$moved")
expect_install_with_enter
start_program first_product "$install_dir" "$install_dir/${member_names[0]}"
expect "the first copy's product runs" wait_for_window "$product_name" 0
start_setup
choose_destination "$moved"
press Return
expect "one question names the first copy's product" wait_until setup_asks_to_close "$product_name"
press Return
wait_for_exit "$first_product"
expect "the first copy's product closes" equals "$exit_status" 0
accept_whole_report
expect "the first copy and its folder are gone" absent "$install_dir"
expect_installed_files "$moved_dir"
expect_recorded "$moved"
expect_shortcuts_to "$moved"
expect "the product runs, from its new folder" wait_for_window "$product_name" 0
close_product

for spelling in 'C:\Apps\..\Apps\Orvantis' 'C:/Apps/Orvantis' 'c:\apps\ORVANTIS' 'C:\Apps\Orvantis.'; do
  install_into "$spelling" "$spelling"
  expect "$spelling: the installation stays whole" equals "$(ls "$moved_dir" | sort | tr '\n' ' ')" \
    "$(printf '%s\n' "${member_names[@]}" | sort | tr '\n' ' ')"
  expect_installed_files "$moved_dir"
  expect "$spelling: one entry, naming the folder as chosen" equals \
    "$(reg_value "$uninstall_key" InstallLocation)" "$spelling"
done
expect "no copy anywhere else" equals "$(ls "$(unix_path 'C:\Apps')")" "Orvantis"

start_setup
click_control "$setup_title" "Add icon to desktop"
press Return
accept_report
close_product
expect "the desktop shortcut is made" equals "$(link_show_command "$desktop/$link_name")" 1
start_setup
expect "the desktop box is ticked" equals "$(setup_ticks)" "xxxx"
click_control "$setup_title" "Add icon to desktop"
press Return
accept_report
close_product
expect "the unticked desktop shortcut is gone" absent "$desktop/$link_name"
start_setup
expect "a third start shows the desktop box unticked" equals "$(setup_ticks)" "xx-x"
leave_setup

# A desktop link of the product's name that the user made to another program
# is the user's: its box stays unticked, and Install leaves it.
make_link "$desktop/$link_name" "$(unix_path 'C:\windows\notepad.exe')"
users_target=$(link_target "$desktop/$link_name")
start_setup
expect "a user's own link of the name leaves the desktop box unticked" equals "$(setup_ticks)" "xx-x"
press Return
accept_report
close_product
expect "the user's own link stays, to its program" equals "$(link_target "$desktop/$link_name")" "$users_target"
rm -f "$desktop/$link_name"
reset_product
rm -rf "$(unix_path 'C:\Apps')"

# ---- Releases -------------------------------------------------------------------
source "$setup_build/releases/releases.sh"
this_release=$setup_build

# Removes every release's installation, records and shortcuts.
reset_releases() {
  local release
  for release in "$earlier_release" "$this_release" "$later_release"; do
    use_release "$release"
    reset_product
  done
}

# What the machine holds of the product's releases, a line each: the keys
# beneath the maker's, the entries in the list of installed programs, the
# shortcuts of the family's name with their targets.
releases_recorded() {
  wt regtree "$maker_key" | grep -o '^\\[^\\|]*' | sort -u | sed 's/^\\/key: /'
  wt regtree "${uninstall_key%\\*}" | grep -o "^\\\\$product_family [^|]*" | sort -u | sed 's/^\\/entry: /'
  local folder link
  for folder in Startup "Start Menu" Desktop; do
    for link in "$(shell_folder "$folder")/$product_family "*.lnk; do
      [ -e "$link" ] && echo "$folder: ${link##*/} -> $(link_target "$link")"
    done
  done
}

# The release installed in WINDOWS_DIR, alone: its key, its entry, and its
# shortcuts in the Startup, Start menu and (with a third argument) Desktop
# folders, each to its main program there.
only_release_in() {
  echo "key: $product_name"
  echo "entry: $product_name"
  local folder
  for folder in Startup "Start Menu" ${2:+Desktop}; do
    echo "$folder: $link_name -> $1\\${member_names[0]}"
  done
}

# Everything an installer could change, as text: the releases' records with
# every value, their shortcuts byte for byte, the installed files byte for
# byte.
machine_state() {
  wt regtree "$maker_key"
  wt regtree "${uninstall_key%\\*}" | grep "^\\\\$product_family "
  local folder
  for folder in Startup "Start Menu" Desktop; do
    (cd "$(shell_folder "$folder")" && md5sum "$product_family "*.lnk 2>/dev/null)
  done
  (cd "$(unix_path 'C:\Program Files')" && find "$product_family "* -type f -exec md5sum {} + | sort)
}

# An earlier release installed with the Desktop box ticked, its product
# running: the later release proposes its folder and its ticks, asks to close
# it, and replaces it there.
reset_releases
use_release "$this_release"
earlier_name=$product_name earlier_dir=$install_dir earlier_windows_dir="C:\\Program Files\\$product_name"
start_setup
click_control "$setup_title" "Add icon to desktop"
press Return
accept_report
expect "$earlier_name runs" wait_for_window "$earlier_name" 0
use_release "$later_release"
start_setup
expect_proposal "$product_name over $earlier_name" "$earlier_windows_dir" "xxxx"
press Return
expect "$product_name asks to close $earlier_name" wait_until setup_asks_to_close "$earlier_name"
press Return
accept_report
expect "$earlier_name has closed" wait_for_no_window "$earlier_name" 0
expect_installed_files "$earlier_dir"
expect_recorded "$earlier_windows_dir"
expect "one release recorded, with its shortcuts" equals "$(releases_recorded)" \
  "$(only_release_in "$earlier_windows_dir" desktop)"
expect "$product_name runs in its place" wait_for_window "$product_name" 0
expect "the desktop's shell starts it" equals "$(wt parent "${member_names[0]}")" explorer.exe
close_product

# The earlier release's installer over the later release: it says so before
# any window opens, and changes nothing.
later_name=$product_name
state=$(machine_state)
use_release "$this_release"
start_program setup_pid "$setup_build" "$setup_exe"
expect "$product_name says that a later release is installed" wait_until window_shows Setup \
  "$later_name is already installed on this computer, in $earlier_windows_dir."
expect "$product_name opens no setup window" window_gone "$setup_title" "$setup_pid"
close_window Setup
wait_for_setup_exit
expect "$product_name ends" equals "$setup_status" 0
expect "nothing has changed" equals "$(machine_state)" "$state"

# Two earlier releases installed in two folders, as an installer that did not
# look for other releases left them (the first one's records put aside while
# the second installs): the later release leaves one installation.
reset_releases
use_release "$earlier_release"
expect_install_with_enter
earliest_dir=$install_dir earliest_name=$product_name
aside="HKLM\\Software\\$product_maker aside"
wt regmove "$product_key" "$aside\\key" && wt regmove "$uninstall_key" "$aside\\entry"
use_release "$this_release"
expect_install_with_enter
use_release "$earlier_release"
wt regmove "$aside\\key" "$product_key" && wt regmove "$aside\\entry" "$uninstall_key"
use_release "$later_release"
start_setup
expect_proposal "$product_name over two earlier releases" "$earlier_windows_dir" "xx-x"
press Return
accept_report
close_product
expect "the earliest release's folder is gone" absent "$earliest_dir"
expect_installed_files "$earlier_dir"
expect "one release recorded, with its shortcuts" equals "$(releases_recorded)" \
  "$(only_release_in "$earlier_windows_dir")"

# Two installers started together, of two releases: the second says that one
# runs (before it would say that a later release is installed) and ends; the
# first installs. An uninstaller started while an installer runs removes
# nothing: it says so, or with /quiet ends with its failure code alone.
start_setup
first_setup=$setup_pid
start_program second_setup "$setup_build" "$earlier_release/setup.exe"
already_running="An installation or removal of $product_family is already running on this computer."
expect "a second installer, of the earliest release, says that one runs" wait_until window_shows Setup \
  "$already_running Wait until it has finished, then start this installer again." "$second_setup"
expect "the second installer opens no setup window" window_gone "$earliest_name Instalation" "$second_setup"
close_window Setup "$second_setup"
wait_for_exit "$second_setup"
expect "the second installer ends" equals "$exit_status" 0
state=$(machine_state)
start_program uninstaller "$earlier_dir" "$earlier_dir/${member_names[2]}" /quiet
wait_for_exit "$uninstaller"
expect "the quiet uninstaller fails" equals "$exit_status" 1
start_program uninstaller "$earlier_dir" "$earlier_dir/${member_names[2]}"
expect "the uninstaller says that an installation runs" wait_until window_shows "$product_name Uninstall" \
  "$already_running Wait until it has finished, then start the uninstaller again." "$uninstaller"
close_window "$product_name Uninstall" "$uninstaller"
wait_for_exit "$uninstaller"
expect "the uninstaller fails" equals "$exit_status" 1
expect "the uninstallers remove nothing" equals "$(machine_state)" "$state"
expect "the first installer's window is still open" wt visible "$first_setup" "$setup_title"
click_control "$setup_title" Install
accept_report
close_product
expect_installed_files "$earlier_dir"
expect_recorded "$earlier_windows_dir"
reset_releases
finish
