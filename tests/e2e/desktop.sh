#!/usr/bin/env bash
# The setup window on a desktop where another program's window is open, met
# with real key events: the taskbar's Close, the activation after the chooser,
# typing at once into the chooser, and the default frame as the focus moves.
source "$(dirname "$0")/lib.sh"
harness_start
chooser="Choose Folder"
other="Untitled - Notepad"

start_program other_pid "$setup_build" notepad
expect "another program's window is open" wait_for_window "$other" "$other_pid"

open_chooser() {
  press alt+b
  wait_for_window "$chooser"
}

# The text of the button that wears the default frame in the window $1.
default_button() { window_dump "$1" | awk -F'|' '$3 ~ / default/ { print $2 }'; }

expect_active_setup() {
  expect "$1: the setup window is active" equals "$(foreground_window)" "$setup_pid $setup_title"
  expect "$1: Install has the focus" equals "$(focused_control "$setup_title")" Install
}

# --- The taskbar's Close ends the program as the window's own close does.
reset_product
start_setup
expect "the taskbar button's window takes a Close" wt taskbar-close "$setup_pid" Setup
wait_for_setup_exit
expect "the taskbar's Close ends the program with exit code 0" equals "$setup_status" 0
expect "the taskbar's Close writes nothing" absent "$install_dir"
expect "the taskbar's Close leaves the registry alone" no_reg_key "$product_key"
stop_setup

# --- Leaving the chooser, by Esc or by OK, gives the activation back to the
# setup window, not to the other program.
start_setup
open_chooser
press Escape
wait_for_no_window "$chooser"
expect_active_setup "after Esc"
open_chooser
press Return
wait_for_no_window "$chooser"
expect_active_setup "after OK"

# --- The default frame follows the focus whichever way it moves: the focused
# button wears it, else the window's default button.
frame_steps=(
  # keys       focused control            button with the frame
  "Tab|Cancel|Cancel"
  "Tab|&Browse...|&Browse..."
  "Tab|Add icon to the startup menu|Install"
  "Tab|Add icon to the start menu|Install"
  "shift+Tab|Add icon to the startup menu|Install"
  "shift+Tab|&Browse...|&Browse..."
  "shift+Tab|Cancel|Cancel"
  "shift+Tab|Install|Install"
  "shift+Tab|Launch the application|Install"
  "Tab|Install|Install"
)
for step in "${frame_steps[@]}"; do
  IFS='|' read -r keys focus frame <<<"$step"
  press "$keys"
  expect "setup window, $keys to '$focus': focused" equals "$(focused_control "$setup_title")" "$focus"
  expect "setup window, $keys to '$focus': the frame is on '$frame'" \
    equals "$(default_button "$setup_title")" "$frame"
done

open_chooser
proposal="C:\\Program Files\\$product_name"
chooser_steps=(
  # keys       focused control  button with the frame
  "Tab||OK"
  "Tab|C:|OK"
  "Tab|OK|OK"
  "Tab|Cancel|Cancel"
  "Tab|$proposal|OK"
  "shift+Tab|Cancel|Cancel"
  "shift+Tab|OK|OK"
  "shift+Tab|C:|OK"
)
expect "chooser: the frame starts on OK" equals "$(default_button "$chooser")" OK
for step in "${chooser_steps[@]}"; do
  IFS='|' read -r keys focus frame <<<"$step"
  press "$keys"
  expect "chooser, $keys to '$focus': focused" equals "$(focused_control "$chooser")" "$focus"
  expect "chooser, $keys to '$focus': the frame is on '$frame'" equals "$(default_button "$chooser")" "$frame"
done
press Escape
wait_for_no_window "$chooser"

# --- Typing right after Alt+B replaces the proposal; Enter, Enter installs there.
open_chooser
type_text 'C:\Apps\Orvantis'
press Return
wait_for_no_window "$chooser"
expect "the typed path replaced the proposal" equals "$(destination)" 'C:\Apps\Orvantis'
press Return
expect "Install reports success" wait_for_window Setup
press Return
wait_for_setup_exit
expect "the installer ends with exit code 0" equals "$setup_status" 0
expect "the files are in the typed folder" test -f "$WINEPREFIX/drive_c/Apps/Orvantis/${member_names[0]}"
close_product
rm -rf "$WINEPREFIX/drive_c/Apps"
reset_product
stop_program "$other_pid"
finish
