#!/usr/bin/env bash
# The folder chooser as a user drives it from the setup window.
source "$(dirname "$0")/lib.sh"
harness_start
chooser="Choose Folder"
proposal="C:\\Program Files\\$product_name"

path_field() { window_dump "$chooser" | awk -F'|' '$1 == "Edit" { print $2 }'; }

# Opens the chooser with Alt+B and waits for it.
open_chooser() {
  press alt+b
  wait_for_window "$chooser"
}

# Replaces the text of the focused path field.
type_path() {
  press End shift+Home BackSpace
  [ -n "$1" ] && type_text "$1"
}

expect_back_in_setup() {
  expect "$1: the chooser is closed" wait_for_no_window "$chooser"
  expect "$1: the destination is '$2'" equals "$(destination)" "$2"
  expect "$1: Install has the focus" equals "$(focused_control "$setup_title")" Install
}

reset_product
start_setup
expect "Alt+B opens the chooser" open_chooser
screenshot folder-chooser
expect "the path field holds the destination" equals "$(path_field)" "$proposal"
expect "the path field has the focus" equals "$(focused_control "$chooser")" "$proposal"

type_path 'C:\Elsewhere\Orvantis'
press Escape
expect_back_in_setup Esc "$proposal"

open_chooser
type_path 'C:\Elsewhere\Orvantis'
click_control "$chooser" Cancel
expect_back_in_setup Cancel "$proposal"

open_chooser
press alt+F4
expect_back_in_setup "the close command" "$proposal"

open_chooser
type_path 'C:\Elsewhere\Orvantis\'
press Return
expect_back_in_setup "a typed path and Enter" 'C:\Elsewhere\Orvantis'
open_chooser
expect "the chooser opens on the new destination" equals "$(path_field)" 'C:\Elsewhere\Orvantis'
press Escape
wait_for_no_window "$chooser"

press Return
wait_for_window Setup
expect "Install reports success" window_shows Setup "$report_text"
press Return
wait_for_setup_exit
expect "the installer ends" equals "$setup_status" 0
expect "the files are where the user chose" test -f "$WINEPREFIX/drive_c/Elsewhere/Orvantis/${member_names[0]}"
expect "InstallDir names the chosen folder" equals "$(reg_value "$product_key" InstallDir)" 'C:\Elsewhere\Orvantis'
close_product
rm -rf "$WINEPREFIX/drive_c/Elsewhere"

# An empty path empties the destination; the next Browse reports the error.
reset_product
start_setup
open_chooser
type_path ""
press Return
expect_back_in_setup "an empty path" ""
press alt+b
expect "Browse on an empty destination shows the error" wait_for_window Setup
expect "the error is the list's" window_shows Setup "List index out of bounds (0)"
expect "no chooser opens" window_gone "$chooser" "$setup_pid"
press Return

# A destination on a drive that does not exist: the error, no chooser; Install
# then reports the unusable folder and the window stays.
wait_for_no_window Setup
stop_setup
start_setup
open_chooser
type_path 'Q:\Orvantis'
press Return
wait_for_no_window "$chooser"
press alt+b
expect "Browse on a missing drive shows the error" wait_for_window Setup
screenshot missing-drive
expect "no chooser opens for a missing drive" window_gone "$chooser" "$setup_pid"
press Return
wait_for_no_window Setup
expect "the destination stays" equals "$(destination)" 'Q:\Orvantis'
expect "Browse keeps the focus after the error" equals "$(focused_control "$setup_title")" "&Browse..."
click_control "$setup_title" Install
expect "Install on a missing drive" wait_for_window Setup
expect "reports an invalid destination" window_shows Setup "Invalid destination folder."
press Return
expect "the window stays open" wait_for_window "$setup_title"
expect "nothing was recorded" no_reg_key "$product_key"
finish
