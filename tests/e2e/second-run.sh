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

moved="C:\\Apps\\Orvantis"
moved_dir=$(unix_path "$moved")
expect_install_with_enter
install_into "a move" "$moved"
expect "the first copy and its folder are gone" absent "$install_dir"
expect_installed_files "$moved_dir"
expect_recorded "$moved"
expect_shortcuts_to "$moved"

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
reset_product
rm -rf "$(unix_path 'C:\Apps')"
finish
