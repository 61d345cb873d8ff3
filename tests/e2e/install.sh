#!/usr/bin/env bash
# Installing as a user does: Enter in a fresh window, changed ticks, installing
# over an installation, a file in use, and the round trip through the
# product's own uninstaller.
source "$(dirname "$0")/lib.sh"
demo_dir="$(dirname "$setup_exe")/demo"
startup=$(shell_folder Startup)
start_menu=$(shell_folder "Start Menu")
desktop=$(shell_folder Desktop)
link_name="Orvantis 2.0.lnk"

# Accepts the report, then expects the installer to end with exit code 0.
accept_report() {
  expect "the report is shown" window_shows Setup "Orvantis 2.0 has been installed."
  screenshot report
  press Return
  wait_for_setup_exit
  expect "the installer ends with exit code 0" equals "$setup_status" 0
}

close_product() {
  wait_for_window "Orvantis 2.0" && wt close "Orvantis 2.0"
  wait_for_no_window "Orvantis 2.0"
}

expect_installed_files() {
  for member in Orvantis.exe OrvanHook.dll Uninstall.exe; do
    expect "$member is written byte for byte" same_file "$install_dir/$member" "$demo_dir/$member"
  done
}

# --- A fresh window and Enter: everything with the proposed settings.
reset_product
start_setup
press Return
wait_for_window Setup
accept_report
expect_installed_files
expect "InstallDir" equals "$(reg_value "$product_key" InstallDir)" 'C:\Program Files\Orvantis 2.0'
expect "DisplayName" equals "$(reg_value "$uninstall_key" DisplayName)" "Orvantis 2.0"
expect "UninstallString" equals "$(reg_value "$uninstall_key" UninstallString)" \
  '"C:\Program Files\Orvantis 2.0\Uninstall.exe"'
expect "the Startup shortcut starts minimised" equals "$(link_show_command "$startup/$link_name")" 7
expect "the Start menu shortcut starts normally" equals "$(link_show_command "$start_menu/$link_name")" 1
expect "no desktop shortcut" absent "$desktop/$link_name"
expect "the product starts" wait_for_window "Orvantis 2.0"
screenshot product
close_product

# --- Over the existing installation: everything replaced without a question.
echo "damaged" >"$install_dir/Orvantis.exe"
"$WINE" reg add "$product_key" /v InstallDir /d old /f >/dev/null 2>&1
echo "not a link" >"$startup/$link_name"
start_setup
press Return
wait_for_window Setup
accept_report
expect_installed_files
expect "InstallDir is replaced" equals "$(reg_value "$product_key" InstallDir)" 'C:\Program Files\Orvantis 2.0'
expect "the Startup shortcut is replaced" equals "$(link_show_command "$startup/$link_name")" 7
close_product

# --- Every box unticked with the keyboard: no shortcut, no launch.
reset_product
start_setup
press Tab Tab Tab space Tab space Tab Tab space
expect "the boxes are unticked" bash -c "! '$WINE' '$wintool' dump '$setup_title' | grep -q checked"
press Return
wait_for_window Setup
accept_report
expect_installed_files
for folder in "$startup" "$start_menu" "$desktop"; do
  expect "no shortcut in $(basename "$folder")" absent "$folder/$link_name"
done
expect "the product is not started" bash -c "! '$WINE' '$wintool' visible 'Orvantis 2.0'"

# --- A member file in use: the error, the window stays, then a second try.
reset_product
mkdir -p "$install_dir"
( exec "$WINE" "$wintool" hold 'C:\Program Files\Orvantis 2.0\Orvantis.exe' >/dev/null 2>&1 ) &
holder=$!
sleep 1
start_setup
click_control "$setup_title" "Add icon to desktop"
press Return
expect "the file in use is named" window_shows Setup \
  'Cannot create file C:\Program Files\Orvantis 2.0\Orvantis.exe.'
screenshot file-in-use
press Return
expect "the window stays open" wait_for_window "$setup_title"
expect "the registry is untouched" no_reg_key "$product_key"
expect "no shortcut is made" absent "$startup/$link_name"
kill "$holder"
wait "$holder" 2>/dev/null
sleep 1
click_control "$setup_title" Install
wait_for_window Setup
accept_report
expect_installed_files
expect "the ticks were kept: desktop shortcut" equals "$(link_show_command "$desktop/$link_name")" 1
close_product

# --- The round trip: the product's uninstaller, confirmed, leaves nothing behind.
uninstall_title="Orvantis 2.0 Uninstall"
( cd "$install_dir" && exec "$WINE" "$install_dir/Uninstall.exe" >/dev/null 2>&1 ) &
uninstaller=$!
expect "the uninstaller asks once" wait_for_window "$uninstall_title"
press Return
expect "the uninstaller reports" wait_for_window "$uninstall_title"
expect "everything was removed" window_shows "$uninstall_title" "Orvantis 2.0 has been removed."
press Return
wait "$uninstaller"
wait_until_absent "$install_dir"
expect "no product file is left" absent "$install_dir"
for folder in "$startup" "$start_menu" "$desktop"; do
  expect "no shortcut is left in $(basename "$folder")" absent "$folder/$link_name"
done
expect "the product key is gone" no_reg_key "$product_key"
expect "the uninstall entry is gone" no_reg_key "$uninstall_key"
finish
