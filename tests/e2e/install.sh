#!/usr/bin/env bash
# Installing as a user does: Enter in a fresh window, changed ticks, installing
# over an installation, a file in use, and the round trip through the
# product's own uninstaller.
source "$(dirname "$0")/lib.sh"
harness_start
startup=$(shell_folder Startup)
start_menu=$(shell_folder "Start Menu")
desktop=$(shell_folder Desktop)
proposal="C:\\Program Files\\$product_name"
main_exe=${member_names[0]}

reset_product
expect_install_with_enter

# --- Over the existing installation: everything replaced without a question.
echo "damaged" >"$install_dir/$main_exe"
reg_set "$product_key" InstallDir old
echo "not a link" >"$startup/$link_name"
start_setup
press Return
wait_for_window Setup
accept_report
expect_installed_files "$install_dir"
expect "InstallDir is replaced" equals "$(reg_value "$product_key" InstallDir)" "$proposal"
expect "the Startup shortcut is replaced" equals "$(link_show_command "$startup/$link_name")" 7
close_product

# --- Installed again into another folder: the files there, and every value
# of the product's key and of its entry in the list of installed programs
# rewritten for it.
other_dir="C:\\Apps\\$product_name"
start_setup
choose_destination "$other_dir"
press Return
wait_for_window Setup
accept_report
expect_installed_files "$(unix_path "$other_dir")"
expect_recorded "$other_dir"
close_product
rm -rf "$(unix_path 'C:\Apps')"

# --- Every box unticked with the keyboard: no shortcut, no launch.
# Whether the setup window shows its boxes, none of them ticked.
no_box_ticked() {
  local dump
  dump=$(window_dump "$setup_title") && grep -q 'Launch the application' <<<"$dump" && ! grep -q ' checked' <<<"$dump"
}
reset_product
start_setup
press Tab Tab Tab space Tab space Tab Tab space
expect "the boxes are unticked" no_box_ticked
press Return
wait_for_window Setup
accept_report
expect_installed_files "$install_dir"
for folder in "$startup" "$start_menu" "$desktop"; do
  expect "no shortcut in $(basename "$folder")" absent "$folder/$link_name"
done
expect "the product is not started" window_gone "$product_name" 0

# --- A member file in use: the error, the window stays, then a second try.
reset_product
mkdir -p "$install_dir"
in_use="$proposal\\$main_exe"
wt hold "$in_use"
start_setup
click_control "$setup_title" "Add icon to desktop"
press Return
expect "the file in use is named" wait_until window_shows Setup "Cannot create file $in_use."
screenshot file-in-use
press Return
expect "the window stays open" wait_for_window "$setup_title"
expect "the registry is untouched" no_reg_key "$product_key"
expect "no shortcut is made" absent "$startup/$link_name"
wt release "$in_use"
click_control "$setup_title" Install
wait_for_window Setup
accept_report
expect_installed_files "$install_dir"
expect "the ticks were kept: desktop shortcut" equals "$(link_show_command "$desktop/$link_name")" 1
close_product

# --- The round trip: the product's uninstaller, confirmed, leaves nothing behind.
uninstall_title="$product_name Uninstall"
start_program uninstaller "$install_dir" "$install_dir/${member_names[2]}"
expect "the uninstaller asks once" wait_for_window "$uninstall_title" "$uninstaller"
press Return
expect "the uninstaller reports that everything was removed" \
  wait_until window_shows "$uninstall_title" "$product_name has been removed." "$uninstaller"
press Return
wait_for_exit "$uninstaller"
wait_until_absent "$install_dir"
expect "no product file is left" absent "$install_dir"
for folder in "$startup" "$start_menu" "$desktop"; do
  expect "no shortcut is left in $(basename "$folder")" absent "$folder/$link_name"
done
expect "the product key is gone" no_reg_key "$product_key"
expect "the uninstall entry is gone" no_reg_key "$uninstall_key"
finish
