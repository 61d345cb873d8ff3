#!/usr/bin/env bash
# The installer run again where the product is installed, as for an upgrade or
# a repair: the window proposes the installation's folder, exactly as
# recorded, and ticks the shortcuts that it has, so that Enter installs over it
# rather than beside it. Where the record names no working installation (its
# main program gone), and after the product's uninstaller, it proposes what a
# first install does.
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
finish
