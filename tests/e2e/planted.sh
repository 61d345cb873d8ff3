#!/usr/bin/env bash
# Libraries planted where an installer run from the downloads folder meets
# them: beside setup.exe, and in a second run in its current folder, each
# loaded native-first as Windows loads a library that is not one of its known
# ones. A whole session (the window, every box ticked, the chooser opened and
# closed, Install, the launch) loads none of them, while the control program,
# which loads them by bare name, loads every one from there.
source "$(dirname "$0")/lib.sh"
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$(planted_overrides)"
beside=$WINEPREFIX/drive_c/planted-beside
current=$WINEPREFIX/drive_c/planted-current
safe_search_key='HKLM\System\CurrentControlSet\Control\Session Manager'
control=$setup_build/tests/plantcontrol.exe

# Ends the suite as every other leaves the prefix: no planted folder, and the
# system's safe search order.
clean_up() {
  wt regsetdword "$safe_search_key" SafeDllSearchMode 1
  rm -rf "$beside" "$current"
}

every_box_ticked() {
  [ "$(window_dump "$setup_title" | grep -c '^Button|.*| checked')" -eq 4 ] ||
    { echo "  not every box is ticked"; return 1; }
}

# whole_session FOLDER [DESTINATION]: setup.exe started in FOLDER, every box
# ticked, the chooser opened and closed (first taking DESTINATION when given,
# then opened on it, which makes its folder the current one), Install, the
# report, the launch.
whole_session() {
  expect "the setup window opens" start_setup "$1" || return
  click_control "$setup_title" "Add icon to desktop"
  expect "every box is ticked" every_box_ticked
  if [ -n "${2:-}" ]; then
    expect "the chooser takes the destination" choose_destination "$2"
  fi
  press alt+b
  expect "the chooser opens" wait_for_window "Choose Folder"
  press Escape
  expect "the chooser closes" wait_for_no_window "Choose Folder"
  click_control "$setup_title" Install
  expect "the report is shown" wait_until window_shows Setup "$report_text" || return
  press Return
  wait_for_setup_exit
  expect "the installer ends with exit code 0" equals "$setup_status" 0
  expect "the product starts" wait_for_window "$product_name" 0
  close_product
}

harness_start
trap 'clean_up; harness_stop' EXIT
reset_product

# --- Beside setup.exe, as in the downloads folder; started elsewhere.
plant_libraries "$beside"
cp "$setup_exe" "$beside/"
build_setup=$setup_exe setup_exe=$beside/setup.exe
whole_session "$setup_build"
setup_exe=$build_setup
expect "setup.exe loads none of the libraries planted beside it" \
  equals "$(planted_loads "$beside" setup.exe)" ""
cp "$control" "$beside/"
expect "the control program starts beside them" start_control control_pid "$setup_build" "$beside/plantcontrol.exe" &&
  expect_control_loaded "beside it" "$beside" "$control_pid" plantcontrol.exe
reset_product

# --- In the current folder, searched right after the program's own as on a
# system without the safe search order, and kept current up to the launch.
plant_libraries "$current"
wt regsetdword "$safe_search_key" SafeDllSearchMode 0
current_destination="$(windows_path "$current")\\$product_name"
whole_session "$current" "$current_destination"
expect "setup.exe loads none of the libraries planted in its current folder" \
  equals "$(planted_loads "$current" setup.exe)" ""
expect "the control program starts in their folder" start_control control_pid "$current" "$control" &&
  expect_control_loaded "in its current folder" "$current" "$control_pid" plantcontrol.exe
reset_product
finish
