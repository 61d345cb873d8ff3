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
contains() { [[ $1 == *"$2"* ]] || { echo "  '$1' lacks '$2'"; return 1; }; }
lacks() { [[ $1 != *"$2"* ]] || { echo "  '$1' holds '$2'"; return 1; }; }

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
# Each folder that the install made, the parent made on the way too, admits
# no other user. Wine keeps of its permissions what the Unix mode can hold:
# the owner's and SYSTEM's full control, and no entry for everyone, which the
# drive's root that they were made in has.
for made in "$other_dir" 'C:\Apps'; do
  made_permissions=$(wt dacl "$made")
  echo "  $made: $made_permissions ($(stat -c %A "$(unix_path "$made")"))"
  expect "$made grants everyone nothing" lacks "$made_permissions" ';;;WD)'
  expect "$made grants SYSTEM full control" contains "$made_permissions" '(A;OICI;FA;;;SY)'
  expect "other Unix users have no access to $made" equals "$(stat -c %A "$(unix_path "$made")" | cut -c8-10)" "---"
done
expect "the drive's root keeps what it has" contains "$(wt dacl 'C:\')" ';;;WD)'
close_product
rm -rf "$(unix_path 'C:\Apps')"

# --- Names of the install planted as links to files and folders outside the
# installation folder, before a first install and before a reinstall: the
# install refuses, naming the member, and every file outside is unchanged and
# still there; links that lead nowhere under the members' names are replaced
# by the members.
outside=$(unix_path 'C:\Outside')
make_outside() {
  rm -rf "$outside"
  mkdir -p "$outside/folder"
  for i in 0 1 2; do printf 'a file outside, %s\n' "$i" >"$outside/file$i"; done
  echo "a file in a folder outside" >"$outside/folder/inside"
}
outside_sums() { (cd "$outside" && sha256sum file0 file1 file2 folder/inside 2>&1); }
# plant_links KIND NAME...: each name in the installation folder, a symbolic
# link to a file (KIND file) or folder (KIND folder) outside.
plant_links() {
  local kind=$1 i=0 name
  shift
  for name; do
    if [ "$kind" == file ]; then ln -sfn "$outside/file$((i++ % 3))" "$install_dir/$name"
    else ln -sfn "$outside/folder" "$install_dir/$name"; fi
  done
}
# expect_refused_by_links WHY: the install refuses, naming the main program,
# and leaves everything outside as it was.
expect_refused_by_links() {
  local sums
  sums=$(outside_sums)
  start_setup
  press Return
  expect "$1: the main program is named" wait_until window_shows Setup "Cannot create file $proposal\\$main_exe."
  press Return
  expect "$1: the window stays open" wait_for_window "$setup_title"
  stop_setup
  expect "$1: every file outside is unchanged and still there" equals "$(outside_sums)" "$sums"
}
staging=("${staging_prefix}0.tmp" "${staging_prefix}1.tmp" "${staging_prefix}2.tmp")
backup=("${staging_prefix}0.bak" "${staging_prefix}1.bak" "${staging_prefix}2.bak")
member=("${member_names[@]}")
for kind in file folder; do
  for planted in staging backup member; do
    declare -n names=$planted
    reset_product
    make_outside
    mkdir -p "$install_dir"
    plant_links "$kind" "${names[@]}"
    expect_refused_by_links "links to a $kind as the $planted names, first install"
    expect "the registry is untouched" no_reg_key "$product_key"
    reset_product
    start_setup
    press Return
    wait_for_window Setup
    accept_report
    close_product
    plant_links "$kind" "${names[@]}"
    expect_refused_by_links "links to a $kind as the $planted names, reinstall"
    [ "$planted" == member ] || expect_installed_files "$install_dir"
  done
  unset -n names
done
reset_product
make_outside
mkdir -p "$install_dir"
for name in "${member_names[@]}"; do ln -s "$outside/missing" "$install_dir/$name"; done
sums=$(outside_sums)
start_setup
press Return
wait_for_window Setup
accept_report
expect_installed_files "$install_dir"
expect "links that lead nowhere: nothing is made outside" absent "$outside/missing"
expect "links that lead nowhere: every file outside is unchanged" equals "$(outside_sums)" "$sums"
close_product
rm -rf "$outside"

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
no_files_in() { [ -z "$(ls -A "$1" 2>/dev/null)" ] || { echo "  $1 holds $(ls -A "$1")"; return 1; }; }
uninstall_title="$product_name Uninstall"
start_program uninstaller "$install_dir" "$install_dir/${member_names[2]}"
expect "the uninstaller asks once" wait_for_window "$uninstall_title" "$uninstaller"
press Return
expect "the uninstaller reports that everything was removed" \
  wait_until window_shows "$uninstall_title" "$product_name has been removed." "$uninstaller"
press Return
wait_for_exit "$uninstaller"
# The folder was there before this install (made for the file in use above):
# it stays, empty; a folder that an install made goes (second-run.sh).
wait_until no_files_in "$install_dir"
expect "no product file is left" no_files_in "$install_dir"
expect "the folder that was there before the install stays" test -d "$install_dir"
for folder in "$startup" "$start_menu" "$desktop"; do
  expect "no shortcut is left in $(basename "$folder")" absent "$folder/$link_name"
done
expect "the product key is gone" no_reg_key "$product_key"
expect "the uninstall entry is gone" no_reg_key "$uninstall_key"
finish
